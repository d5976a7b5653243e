#include "diagnostics/level_strip_chart.h"

#include "diagnostics/peak_meter_view.h"

#include <QLinearGradient>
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
}

QSize LevelStripChart::minimumSizeHint() const {
    const QFontMetrics fm = fontMetrics();
    return {fm.horizontalAdvance(QStringLiteral("-60 s")) * 6, fm.height() * 7};
}

void LevelStripChart::setAlignment(double alignmentDbfs) {
    if (alignmentDbfs != m_alignment) {
        m_alignment = alignmentDbfs;
        m_grid = QPixmap();
        update();
    }
}

void LevelStripChart::showAt(double now) {
    m_now = now;
    update();
}

QRect LevelStripChart::plotArea() const {
    const QFontMetrics fm = fontMetrics();
    const int left = fm.horizontalAdvance(QStringLiteral("-60")) + 8;
    const int right = fm.horizontalAdvance(QStringLiteral("PML")) + 8;
    const int top = fm.height() / 2 + 2;
    const int bottom = fm.height() + 6;
    return QRect(left, top, std::max(1, width() - left - right),
                 std::max(1, height() - top - bottom));
}

double LevelStripChart::yOf(double dbfs, const QRect& plot) const {
    const double clamped = std::clamp(dbfs, MeterScale::kFloorDbfs, 0.0);
    return plot.top() + clamped / MeterScale::kFloorDbfs * plot.height();
}

void LevelStripChart::drawGrid() {
    const qreal ratio = devicePixelRatioF();
    m_grid = QPixmap(size() * ratio);
    m_grid.setDevicePixelRatio(ratio);
    m_grid.fill(Qt::transparent);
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
        const int x = plot.right() - static_cast<int>(std::lround(ago / kSpanSeconds * plot.width()));
        p.setPen(grid);
        p.drawLine(x, plot.top(), x, plot.bottom());
        p.setPen(text);
        const QString label = ago == 0 ? QStringLiteral("now") : QStringLiteral("-%1 s").arg(ago);
        const int w = fm.horizontalAdvance(label);
        const int left = std::clamp(x - w / 2, 0, width() - w);
        p.drawText(QRect(left, plot.bottom() + 3, w, fm.height()), Qt::AlignCenter, label);
    }
    const auto levelLine = [&](double dbfs, const QString& name) {
        const int y = static_cast<int>(std::lround(yOf(dbfs, plot)));
        p.setPen(QPen(text, 1, Qt::DashLine));
        p.drawLine(plot.left(), y, plot.right(), y);
        p.drawText(QRect(plot.right() + 4, y - fm.height() / 2, width() - plot.right() - 4,
                         fm.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, name);
    };
    levelLine(m_alignment, QStringLiteral("AL"));
    levelLine(m_alignment + MeterScale::kPermittedAboveAlignmentDb, QStringLiteral("PML"));
    p.setPen(text);
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot.adjusted(0, 0, -1, -1));
}

void LevelStripChart::paintEvent(QPaintEvent*) {
    if (m_grid.isNull() || m_grid.deviceIndependentSize().toSize() != size()) {
        drawGrid();
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_grid);
    const QRect plot = plotArea();

    // Filled below each report's peak; the colour says the zone by its height.
    QLinearGradient zones(0, yOf(0, plot), 0, yOf(MeterScale::kFloorDbfs, plot));
    const double permitted = m_alignment + MeterScale::kPermittedAboveAlignmentDb;
    const double atPermitted = permitted / MeterScale::kFloorDbfs;
    const double atAlignment = m_alignment / MeterScale::kFloorDbfs;
    zones.setColorAt(0, zoneColour(LevelZone::AbovePermittedMaximum, true, true));
    zones.setColorAt(atPermitted, zoneColour(LevelZone::AbovePermittedMaximum, true, true));
    zones.setColorAt(atPermitted + 1e-6, zoneColour(LevelZone::AboveAlignment, true, true));
    zones.setColorAt(atAlignment, zoneColour(LevelZone::AboveAlignment, true, true));
    zones.setColorAt(atAlignment + 1e-6, zoneColour(LevelZone::Normal, true, true));
    zones.setColorAt(1, zoneColour(LevelZone::Normal, true, true));
    p.setPen(Qt::NoPen);
    p.setBrush(zones);
    p.setClipRect(plot.adjusted(1, 1, -1, -1));

    const double pixelsPerSecond = plot.width() / kSpanSeconds;
    const double bottom = plot.bottom();
    QPolygonF outline;
    for (const HistorySegment& segment : m_history.segments(0)) {
        outline.clear();
        // One step per pixel column: the highest peak that falls in it, held until the next.
        double columnX = NAN;
        double columnY = bottom;
        const auto flush = [&] {
            if (std::isnan(columnX)) {
                return;
            }
            if (outline.isEmpty()) {
                outline << QPointF(columnX, bottom);
            }
            outline << QPointF(columnX, columnY) << QPointF(columnX + 1, columnY);
        };
        for (const HistoryPoint& point : segment) {
            const double x =
                std::floor(plot.right() - (m_now - point.time) * pixelsPerSecond);
            if (x < plot.left() - 1) {
                continue;
            }
            const double y = yOf(point.value, plot);
            if (x != columnX) {
                flush();
                columnX = x;
                columnY = y;
            } else {
                columnY = std::min(columnY, y);
            }
        }
        flush();
        if (outline.size() > 1) {
            outline << QPointF(outline.back().x(), bottom);
            p.drawPolygon(outline);
        }
    }
}

} // namespace kestrova
