#pragma once

#include "protocol/core/peak_meter.h"

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <optional>

namespace kestrova {

// The colour of a zone of the level meter, bright where the level reaches, dim elsewhere; grey
// when the meter has no data.
QColor zoneColour(LevelZone zone, bool lit, bool live);
// An opaque picture of the widget's size on its background, sharp on a scaled screen: what the
// meter and the strip chart draw their unchanging parts into once.
QPixmap backgroundPicture(const QWidget& widget);

// The bar of the level meter window: a dBFS scale from -60 to 0 with a mark and a number every
// 6 dB, the alignment level ("AL") and the permitted maximum ("PML") marked above the bar, the
// zone beyond the permitted maximum hatched, the bar lit in its zones' colours and a hold mark.
// Greyed while there is no data. The scale is drawn once per size and alignment; a level change
// repaints only when it moves a pixel.
class PeakMeterView : public QWidget {
    Q_OBJECT
public:
    explicit PeakMeterView(QWidget* parent = nullptr);

    void setAlignment(double alignmentDbfs);
    // The bar and the hold mark in dBFS; `live` false greys the meter.
    void setLevels(double barDbfs, double heldDbfs, bool live);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Geometry {
        int left, right, barTop, barHeight;
    };
    // Worked out once per size and font: measuring text at every level change would cost more
    // than the rest of the meter.
    const Geometry& geometry() const;
    // The x of a level on the scale (clamped to the scale's ends).
    int xOf(double dbfs) const;
    void drawScale();

    double m_alignment = MeterScale::kDefaultAlignmentDbfs;
    double m_bar = kNoLevelDbfs;
    double m_held = kNoLevelDbfs;
    bool m_live = false;
    int m_barX = -1;
    int m_heldX = -1;
    QPixmap m_scale; // everything but the lit bar and the hold mark
    mutable std::optional<Geometry> m_geometry;
};

} // namespace kestrova
