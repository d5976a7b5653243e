#pragma once

#include "diagnostics/core/reading_history.h"

#include <QChartView>
#include <QColor>
#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

namespace kestrova {

// Draws a ReadingHistory that the window keeps: time along the bottom as the clock shows it,
// one line per quantity (one series per segment, all under the quantity's name), a value axis on
// either side, and optionally a level line across the chart on the left axis.
class HistoryChart : public QChartView {
    Q_OBJECT
public:
    struct Axis {
        QString title;
        int fewestDecimals = 0; // the labels show more where the ticks are closer
    };
    struct Line {
        QString name;
        QColor color;
        bool onRightAxis = false;
    };

    // `level` names the level line, where the chart has one.
    HistoryChart(const ReadingHistory& history, const Axis& left, const Axis& right,
                 const std::vector<Line>& lines, const std::optional<Line>& level,
                 QWidget* parent = nullptr);

    // The time of a reading taken now, on the history's clock (seconds since the chart opened).
    double now() const;
    // Draws the history again after a reading.
    void refresh();

    // Larger where there is room; kMinimumSize still fits the windows on a 1366x768 screen at
    // 150 %.
    QSize sizeHint() const override { return {520, 260}; }
    static constexpr QSize kMinimumSize{400, 140};
    // Where the level line crosses the left axis; none hides it.
    void setLevel(std::optional<double> value);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showQuantity(std::size_t quantity);
    QLineSeries* addSeries(const Line& line, QValueAxis* axis, bool inLegend);
    void fitAxes();
    qreal clockTime(double seconds) const;

    const ReadingHistory& m_history;
    QChart* m_chart = nullptr; // owned by the view
    std::vector<Line> m_lines;
    std::vector<QList<QLineSeries*>> m_series; // per quantity, one per segment
    QLineSeries* m_level = nullptr;
    std::optional<double> m_levelValue;
    QDateTimeAxis* m_time = nullptr;
    QValueAxis* m_left = nullptr;
    QValueAxis* m_right = nullptr;
    int m_leftDecimals;
    int m_rightDecimals;
    QElapsedTimer m_clock;
    qint64 m_openedAt; // ms since the epoch
};

} // namespace kestrova
