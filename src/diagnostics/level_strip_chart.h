#pragma once

#include "diagnostics/core/reading_history.h"
#include "protocol/core/peak_meter.h"

#include <QPixmap>
#include <QWidget>

namespace kestrova {

// The strip chart of the level meter window: the peak of every report of the last minute on
// the meter's dBFS scale, filled in the colours of the zones it reaches, the alignment level and
// the permitted maximum as dashed lines named "AL" and "PML". Gaps in the reports stay gaps.
class LevelStripChart : public QWidget {
    Q_OBJECT
public:
    static constexpr double kSpanSeconds = 60;

    // `history` holds one quantity, the reports' peaks in dBFS (not below the scale's floor).
    explicit LevelStripChart(const ReadingHistory& history, QWidget* parent = nullptr);

    void setAlignment(double alignmentDbfs);
    // Draws the history as it stands at `now` (seconds on the history's clock).
    void showAt(double now);

    QSize sizeHint() const override { return {560, 200}; }
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRect plotArea() const;
    double yOf(double dbfs, const QRect& plot) const;
    void drawGrid();

    const ReadingHistory& m_history;
    double m_alignment = MeterScale::kDefaultAlignmentDbfs;
    double m_now = 0;
    QPixmap m_grid; // axes, grid, level lines and their names
};

} // namespace kestrova
