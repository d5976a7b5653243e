/*
 * Draws the first quantity of a ReadingHistory as a filled strip that ends at the time given to
 * showAt(), coloured by level zone. paintEvent() lays down a cached picture of grid and labels,
 * fills the peaks over it and puts the dashed level lines on top. The picture is rebuilt only when
 * the size or the alignment changes, so a plain time step costs no text drawing. Grid and peaks
 * both take their geometry from plotArea() and yOf(), which keeps them in register. The history is
 * held by reference and must outlive the widget.
 */
#include "diagnostics/level_strip_chart.h"

#include "diagnostics/peak_meter_view.h"

#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <cmath>

namespace kestrova {

namespace {

constexpr int kGridStepDb = 12;
constexpr int kTimeStepSeconds = 15;

} // namespace

LevelStripChart::LevelStripChart(const ReadingHistory& history, QWidget* parent)
    : QWidget(parent), m_history(history) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The grid's picture covers the whole widget: nothing below needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize LevelStripChart::minimumSizeHint() const {
    const QFontMetrics fm = fontMetrics();
    return {fm.horizontalAdvance(QStringLiteral("-60 s")) * 6, fm.height() * 7};
}

void LevelStripChart::setAlignment(double alignmentDbfs) {
    if (alignmentDbfs != m_alignment) {
        m_alignment = alignmentDbfs;
        // The picture carries the AL and PML names at heights that depend on the alignment; a null
        // pixmap makes the next paint draw it again.
        m_grid = QPixmap();
        update();
    }
}

// The time must be on the same clock as the history's points, since paintEvent() places each point
// by the difference.
void LevelStripChart::showAt(double now) {
    m_now = now;
    update();
}

QRect LevelStripChart::plotArea() const {
    const QFontMetrics fm = fontMetrics();
    // The margins follow the font: dB labels on the left, level names on the right, half a text
    // line on top for the label centred on 0, and a full line below for the times. The plot never
    // shrinks below one pixel, however small the widget.
    const int left = fm.horizontalAdvance(QStringLiteral("-60")) + 8;
    const int right = fm.horizontalAdvance(QStringLiteral("PML")) + 8;
    const int top = fm.height() / 2 + 2;
    const int bottom = fm.height() + 6;
    return QRect(left, top, std::max(1, width() - left - right),
                 std::max(1, height() - top - bottom));
}

double LevelStripChart::yOf(double dbfs, const QRect& plot) const {
    // 0 dBFS lies on the top edge, the floor at the bottom and half the floor halfway down.
    // Readings outside that span are drawn on the nearer edge.
    const double clamped = std::clamp(dbfs, MeterScale::kFloorDbfs, 0.0);
    return plot.top() + clamped / MeterScale::kFloorDbfs * plot.height();
}

void LevelStripChart::drawGrid() {
    m_grid = backgroundPicture(*this);
    QPainter p(&m_grid);
    const QRect plot = plotArea();
    const QFontMetrics fm = fontMetrics();
    const QColor text = palette().color(QPalette::WindowText);
    p.fillRect(plot, palette().color(QPalette::Base));

    QColor grid = text;
    grid.setAlpha(50);
    for (int db = 0; db >= static_cast<int>(MeterScale::kFloorDbfs); db -= kGridStepDb) {
        const int y = static_cast<int>(std::lround(yOf(db, plot)));
        p.setPen(grid);
        p.drawLine(plot.left(), y, plot.right(), y);
        p.setPen(text);
        p.drawText(QRect(0, y - fm.height() / 2, plot.left() - 4, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(db));
    }
    for (int ago = 0; ago <= static_cast<int>(kSpanSeconds); ago += kTimeStepSeconds) {
        const int x =
            plot.right() - static_cast<int>(std::lround(ago / kSpanSeconds * plot.width()));
        p.setPen(grid);
        p.drawLine(x, plot.top(), x, plot.bottom());
        p.setPen(text);
        const QString label = ago == 0 ? QStringLiteral("now") : QStringLiteral("-%1 s").arg(ago);
        const int w = fm.horizontalAdvance(label);
        // Centred under its grid line, but pushed inwards at the edges of the widget so the outer
        // labels are not cut off.
        const int left = std::clamp(x - w / 2, 0, width() - w);
        p.drawText(QRect(left, plot.bottom() + 3, w, fm.height()), Qt::AlignCenter, label);
    }
    // The level lines themselves go over the peaks (paintEvent); their names stay here.
    const auto levelLine = [&](double dbfs, const QString& name) {
        const int y = static_cast<int>(std::lround(yOf(dbfs, plot)));
        p.drawText(
            QRect(plot.right() + 4, y - fm.height() / 2, width() - plot.right() - 4, fm.height()),
            Qt::AlignLeft | Qt::AlignVCenter, name);
    };
    p.setPen(text);
    levelLine(m_alignment, QStringLiteral("AL"));
    levelLine(m_alignment + MeterScale::kPermittedAboveAlignmentDb, QStringLiteral("PML"));
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot.adjusted(0, 0, -1, -1));
}

void LevelStripChart::paintEvent(QPaintEvent*) {
    // Compared in device-independent units, because on a scaled screen the pixmap may have more
    // pixels than the widget's size says.
    if (m_grid.isNull() || m_grid.deviceIndependentSize().toSize() != size()) {
        drawGrid();
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_grid);
    const QRect plot = plotArea();
    p.setPen(Qt::NoPen);
    // Keeps the fills off the frame, and cuts what reaches past the plot.
    p.setClipRect(plot.adjusted(1, 1, -1, -1));

    // The zones from the top down, each filled in its own colour below the peaks: three solid
    // fills cost less than one gradient.
    const double permitted = m_alignment + MeterScale::kPermittedAboveAlignmentDb;
    const struct {
        LevelZone zone;
        double top;
        double bottom;
    } zones[] = {{LevelZone::AbovePermittedMaximum, yOf(0, plot), yOf(permitted, plot)},
                 {LevelZone::AboveAlignment, yOf(permitted, plot), yOf(m_alignment, plot)},
                 {LevelZone::Normal, yOf(m_alignment, plot), yOf(MeterScale::kFloorDbfs, plot)}};

    const double pixelsPerSecond = plot.width() / kSpanSeconds;
    QPolygonF peaks;
    QPolygonF fill;
    // Each segment becomes a shape of its own, so the gap between two segments stays empty.
    for (const HistorySegment& segment : m_history.segments(0)) {
        // One step per pixel column: the highest peak that falls in it, held until the next.
        peaks.clear();
        // NAN stands for no column yet: it differs from every x, so the first point opens a
        // column, and flush() skips it.
        double columnX = NAN;
        double columnY = 0;
        const auto flush = [&] {
            if (!std::isnan(columnX)) {
                peaks << QPointF(columnX, columnY) << QPointF(columnX + 1, columnY);
            }
        };
        for (const HistoryPoint& point : segment) {
            // Age decides the column: at 4 pixels per second a point 2.5 s old lies 10 pixels left
            // of the right edge. Rounding down gives points of one column the same x, which the
            // comparison below depends on.
            const double x = std::floor(plot.right() - (m_now - point.time) * pixelsPerSecond);
            // The column just outside the plot is still kept, so the shape runs on to the clipped
            // edge.
            if (x < plot.left() - 1) {
                continue;
            }
            const double y = yOf(point.value, plot);
            if (x != columnX) {
                flush();
                columnX = x;
                columnY = y;
            } else {
                // y grows downwards, so the smaller value is the higher peak.
                columnY = std::min(columnY, y);
            }
        }
        // A column is written only when the next one begins, so the last is still waiting here.
        flush();
        if (peaks.isEmpty()) {
            continue;
        }
        for (const auto& zone : zones) {
            fill.clear();
            fill << QPointF(peaks.front().x(), zone.bottom);
            for (const QPointF& peak : peaks) {
                // Limits the peak to this zone. For a zone from y 40 to 80, a peak at 20 becomes
                // 40 and fills it whole, one at 60 fills the lower half, and one at 100 becomes 80
                // and leaves nothing to see.
                fill << QPointF(peak.x(), std::clamp(peak.y(), zone.top, zone.bottom));
            }
            fill << QPointF(peaks.back().x(), zone.bottom);
            p.setBrush(zoneColour(zone.zone, true, true));
            p.drawPolygon(fill);
        }
    }
    // The clip set above still applies, so these lines end inside the frame.
    p.setPen(QPen(palette().color(QPalette::WindowText), 1, Qt::DashLine));
    for (const double level : {m_alignment, permitted}) {
        const int y = static_cast<int>(std::lround(yOf(level, plot)));
        p.drawLine(plot.left(), y, plot.right(), y);
    }
}

} // namespace kestrova
