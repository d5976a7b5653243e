/*
 * Paints the level bar in two layers. drawScale puts everything that stays the same between level
 * changes into the cached picture m_scale, and paintEvent copies it and adds the lit zones, the
 * level lines and the hold mark. setLevels turns levels into pixel columns and asks for a repaint
 * only where these changed. Whatever alters size, font, colours, alignment or the live state must
 * empty m_scale, and a change of size or font must also drop the cached geometry from which xOf
 * works.
 */
#include "diagnostics/peak_meter_view.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>

namespace kestrova {

namespace {

constexpr int kTick = 5; // length of a scale mark below the bar

// A stretch of the scale in dBFS. Neighbouring spans share their boundary value, so the zones join
// without a gap.
struct ZoneSpan {
    LevelZone zone;
    double low;
    double high;
};

// The scale's zones from the bottom up for an alignment level.
std::array<ZoneSpan, 3> zoneSpans(double alignment) {
    const double permitted = alignment + MeterScale::kPermittedAboveAlignmentDb;
    return {{{LevelZone::Normal, MeterScale::kFloorDbfs, alignment},
             {LevelZone::AboveAlignment, alignment, permitted},
             {LevelZone::AbovePermittedMaximum, permitted, 0.0}}};
}

QString scaleNumber(int db) {
    return QString::number(db);
}

} // namespace

// Without data the zone plays no part: only lit and unlit differ, in two greys.
QColor zoneColour(LevelZone zone, bool lit, bool live) {
    if (!live) {
        return lit ? QColor(150, 150, 150) : QColor(95, 95, 95);
    }
    switch (zone) {
    case LevelZone::Normal:
        return lit ? QColor(40, 200, 60) : QColor(20, 70, 28);
    case LevelZone::AboveAlignment:
        return lit ? QColor(250, 190, 20) : QColor(90, 70, 10);
    case LevelZone::AbovePermittedMaximum:
        break;
    }
    return lit ? QColor(235, 40, 30) : QColor(90, 20, 16);
}

// The pixmap holds device pixels but is painted in the widget's own coordinates: a width of 560 at
// a ratio of 1.5 gives 840 pixels. The fill makes it opaque, which the meter relies on because it
// paints no background of its own.
QPixmap backgroundPicture(const QWidget& widget) {
    const qreal ratio = widget.devicePixelRatioF();
    QPixmap picture(widget.size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(widget.palette().color(QPalette::Window));
    return picture;
}

PeakMeterView::PeakMeterView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The scale's picture covers the whole widget: nothing below needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize PeakMeterView::sizeHint() const {
    return {560, minimumSizeHint().height()};
}

QSize PeakMeterView::minimumSizeHint() const {
    const QFontMetrics fm = fontMetrics();
    // Eleven numbers side by side with room between them; labels above, bar, marks, numbers.
    const int width =
        11 * (fm.horizontalAdvance(QStringLiteral("-60")) + fm.averageCharWidth() * 2);
    // Must leave room for what geometry and drawScale lay out. With a font height of 16 this is 32
    // + 24 + 5 + 8 = 69, while the numbers below the bar end at 67.
    return {width, fm.height() * 2 + std::max(20, fm.height() * 3 / 2) + kTick + 8};
}

const PeakMeterView::Geometry& PeakMeterView::geometry() const {
    if (!m_geometry) {
        const QFontMetrics fm = fontMetrics();
        // Half a number's width is kept free on either side because the numbers are centred on
        // their marks and those at the ends would otherwise be cut off.
        const int margin = fm.horizontalAdvance(QStringLiteral("-60")) / 2 + 4;
        m_geometry = Geometry{margin, width() - margin - 1, fm.height() + 4,
                              std::max(20, fm.height() * 3 / 2)};
    }
    return *m_geometry;
}

// Maps the floor to `left` and 0 dBFS to `right` in a straight line. With a floor of -60, left 20
// and right 520, a level of -30 gives 20 + 0.5 * 500 = 270. Clamping first also brings a level of
// minus infinity to the left end.
int PeakMeterView::xOf(double dbfs) const {
    const Geometry& g = geometry();
    const double clamped = std::clamp(dbfs, MeterScale::kFloorDbfs, 0.0);
    return g.left + static_cast<int>(std::lround((clamped - MeterScale::kFloorDbfs) /
                                                 -MeterScale::kFloorDbfs * (g.right - g.left)));
}

void PeakMeterView::setAlignment(double alignmentDbfs) {
    if (alignmentDbfs != m_alignment) {
        m_alignment = alignmentDbfs;
        m_scale = QPixmap();
        update();
    }
}

// The levels themselves are kept beside their columns so that resizeEvent can work the columns out
// again. A column of -1 means that nothing is drawn.
void PeakMeterView::setLevels(double barDbfs, double heldDbfs, bool live) {
    m_bar = barDbfs;
    m_held = heldDbfs;
    // A level below the scale lights nothing and shows no hold mark.
    const int barX = barDbfs > MeterScale::kFloorDbfs ? xOf(barDbfs) : -1;
    const int heldX = heldDbfs > MeterScale::kFloorDbfs ? xOf(heldDbfs) : -1;
    // The live state changes the colours of the scale as well, so the whole picture is made again
    // rather than a stretch of it.
    if (live != m_live) {
        m_live = live;
        m_scale = QPixmap();
        m_barX = barX;
        m_heldX = heldX;
        update();
        return;
    }
    if (barX == m_barX && heldX == m_heldX) {
        return;
    }
    // Only the stretch of the bar between the old and the new ends, and the hold mark's old
    // and new places, are painted again.
    const Geometry& g = geometry();
    // An end of -1 counts as the left edge, so a bar that appears or vanishes repaints its full
    // length. The 3 pixels on either side cover the hold mark, which reaches 2 pixels from its
    // centre. A move from 100 to 140 repaints columns 97 to 143.
    const auto span = [&](int from, int to) {
        if (from == to) {
            return;
        }
        const int left = std::min(from < 0 ? g.left : from, to < 0 ? g.left : to) - 3;
        const int right = std::max(from, to) + 3;
        update(QRect(left, g.barTop, right - left + 1, g.barHeight));
    };
    span(m_barX, barX);
    span(m_heldX, heldX);
    m_barX = barX;
    m_heldX = heldX;
}

void PeakMeterView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) {
        m_geometry.reset();
        m_scale = QPixmap();
    }
    QWidget::changeEvent(event);
}

void PeakMeterView::resizeEvent(QResizeEvent* event) {
    // The geometry must be dropped before xOf is called, or the columns would be worked out for
    // the old width.
    m_geometry.reset();
    m_scale = QPixmap();
    m_barX = m_bar > MeterScale::kFloorDbfs ? xOf(m_bar) : -1;
    m_heldX = m_held > MeterScale::kFloorDbfs ? xOf(m_held) : -1;
    QWidget::resizeEvent(event);
}

void PeakMeterView::drawScale() {
    m_scale = backgroundPicture(*this);
    QPainter p(&m_scale);
    const Geometry& g = geometry();
    const QFontMetrics fm = fontMetrics();
    const QColor text =
        palette().color(m_live ? QPalette::Active : QPalette::Disabled, QPalette::WindowText);

    // Unlit zones, the zone beyond the permitted maximum hatched so it reads without colour.
    for (const ZoneSpan& span : zoneSpans(m_alignment)) {
        // A QRect made from two points includes both corners, hence the -1 for the last row.
        // Neighbouring zones share one column, which the higher zone, filled later, takes over.
        const QRect zone(QPoint(xOf(span.low), g.barTop),
                         QPoint(xOf(span.high), g.barTop + g.barHeight - 1));
        p.fillRect(zone, zoneColour(span.zone, false, m_live));
        if (span.zone == LevelZone::AbovePermittedMaximum) {
            p.fillRect(zone, QBrush(QColor(0, 0, 0, 110), Qt::BDiagPattern));
        }
    }
    p.setPen(text);
    p.setBrush(Qt::NoBrush);
    // drawRect puts its right and bottom lines one pixel beyond the rectangle's size, so this
    // frame runs just outside the bar and the lit fill never covers it.
    p.drawRect(QRect(g.left - 1, g.barTop - 1, g.right - g.left + 2, g.barHeight + 1));

    // Marks and numbers every 6 dB below the bar.
    const int tickTop = g.barTop + g.barHeight + 1;
    for (int db = 0; db >= static_cast<int>(MeterScale::kFloorDbfs);
         db -= static_cast<int>(MeterScale::kMarkStepDb)) {
        const int x = xOf(db);
        p.drawLine(x, tickTop, x, tickTop + kTick);
        const QString number = scaleNumber(db);
        const int w = fm.horizontalAdvance(number);
        // A box of twice the number's width starting at x - w has its middle exactly at the mark.
        p.drawText(QRect(x - w, tickTop + kTick + 1, 2 * w, fm.height()), Qt::AlignHCenter, number);
    }

    // The alignment level and the permitted maximum: a triangle pointing at the bar and its name.
    const auto levelMark = [&](double dbfs, const QString& name) {
        const int x = xOf(dbfs);
        const int half = std::max(4, fm.height() / 3);
        QPainterPath triangle;
        triangle.moveTo(x - half, g.barTop - half - 2);
        triangle.lineTo(x + half, g.barTop - half - 2);
        triangle.lineTo(x, g.barTop - 2);
        triangle.closeSubpath();
        p.fillPath(triangle, text);
        const int w = fm.horizontalAdvance(name);
        p.drawText(QRect(x + half + 2, 0, w + 2, g.barTop - 2), Qt::AlignLeft | Qt::AlignBottom,
                   name);
        p.drawLine(x, g.barTop, x, g.barTop + g.barHeight - 1);
    };
    levelMark(m_alignment, QStringLiteral("AL"));
    levelMark(m_alignment + MeterScale::kPermittedAboveAlignmentDb, QStringLiteral("PML"));
}

void PeakMeterView::paintEvent(QPaintEvent*) {
    // The picture is made only when needed, so several changes before one paint cost a single
    // drawing. The size is compared in widget coordinates because the pixmap's own size is in
    // device pixels.
    if (m_scale.isNull() || m_scale.deviceIndependentSize().toSize() != size()) {
        drawScale();
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_scale);
    const Geometry& g = geometry();
    if (m_barX >= 0) {
        for (const ZoneSpan& span : zoneSpans(m_alignment)) {
            const int from = xOf(span.low);
            // Each zone is lit up to its upper end or the bar's end, whichever comes first. For a
            // zone starting beyond the bar `to` is not greater than `from`, and it is skipped.
            const int to = std::min(xOf(span.high), m_barX);
            if (to <= from) {
                continue;
            }
            const QRect lit(QPoint(from, g.barTop), QPoint(to, g.barTop + g.barHeight - 1));
            p.fillRect(lit, zoneColour(span.zone, true, m_live));
            if (span.zone == LevelZone::AbovePermittedMaximum) {
                p.fillRect(lit, QBrush(QColor(0, 0, 0, 110), Qt::BDiagPattern));
            }
        }
    }
    // The alignment and permitted maximum marks stay visible across the lit bar.
    if (m_barX >= 0) {
        p.setPen(QColor(0, 0, 0, 160));
        for (const double level :
             {m_alignment, m_alignment + MeterScale::kPermittedAboveAlignmentDb}) {
            const int x = xOf(level);
            if (x <= m_barX) {
                p.drawLine(x, g.barTop, x, g.barTop + g.barHeight - 1);
            }
        }
    }
    // Drawn last so that neither the lit bar nor the level lines cover it.
    if (m_heldX >= 0) {
        // A light mark with a dark edge reads on every zone, lit or not.
        const QRect mark(m_heldX - 1, g.barTop, 3, g.barHeight);
        p.fillRect(mark, m_live ? QColor(255, 255, 255) : QColor(200, 200, 200));
        p.setPen(QColor(0, 0, 0));
        p.drawLine(m_heldX - 2, g.barTop, m_heldX - 2, g.barTop + g.barHeight - 1);
        p.drawLine(m_heldX + 2, g.barTop, m_heldX + 2, g.barTop + g.barHeight - 1);
    }
}

} // namespace kestrova
