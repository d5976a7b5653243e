/*
 * Plots the quantities of a ReadingHistory as line series over a shared time axis, each against a
 * left or right value axis. The constructor builds chart, axes and one legend series per quantity,
 * then calls refresh(), which copies the history's segments into the series and ends in fitAxes(),
 * where the ranges come from that same history. setLevel() goes straight to fitAxes(), since the
 * quantities' points have not changed. Times are kept as seconds since the chart opened and become
 * epoch milliseconds only when handed to Qt Charts. The history is held by reference, so it must
 * outlive the chart.
 */
#include "diagnostics/history_chart.h"

#include <QDateTime>
#include <QDateTimeAxis>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPen>
#include <QResizeEvent>
#include <QValueAxis>

#include <algorithm>

namespace kestrova {

namespace {

// Both the tick count the axis starts with and the ceiling resizeEvent() applies.
constexpr int kMostTimeLabels = 6;

QValueAxis* valueAxis(const HistoryChart::Axis& axis, const QColor& color) {
    auto* a = new QValueAxis;
    a->setTitleText(axis.title);
    a->setTitleBrush(color);
    return a;
}

} // namespace

HistoryChart::HistoryChart(const ReadingHistory& history, const Axis& left, const Axis& right,
                           const std::vector<Line>& lines, const std::optional<Line>& level,
                           QWidget* parent)
    : QChartView(parent), m_history(history), m_lines(lines), m_series(lines.size()),
      m_leftDecimals(left.fewestDecimals), m_rightDecimals(right.fewestDecimals),
      m_openedAt(QDateTime::currentMSecsSinceEpoch()) {
    // Started just after m_openedAt was read, so second 0 of this clock and m_openedAt stand for
    // the same moment. clockTime() relies on that when it adds one to the other.
    m_clock.start();
    auto* chart = new QChart;
    chart->setLocalizeNumbers(true); // the user's decimal separator, as in the labels
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setBackgroundRoundness(0);
    chart->legend()->setAlignment(Qt::AlignBottom);
    QFont small = chart->legend()->font();
    small.setPointSizeF(small.pointSizeF() * 0.9);
    chart->legend()->setFont(small);

    m_time = new QDateTimeAxis;
    m_time->setFormat(QStringLiteral("hh:mm:ss"));
    m_time->setTickCount(kMostTimeLabels);
    chart->addAxis(m_time, Qt::AlignBottom);
    // Each axis title takes the colour of its first line, to tell the two sides apart.
    const auto firstColour = [&](bool onRight) {
        for (const Line& line : lines) {
            if (line.onRightAxis == onRight) {
                return line.color;
            }
        }
        return QColor(Qt::black);
    };
    m_left = valueAxis(left, firstColour(false));
    m_right = valueAxis(right, firstColour(true));
    chart->addAxis(m_left, Qt::AlignLeft);
    chart->addAxis(m_right, Qt::AlignRight);
    // addSeries() works through m_chart and attaches axes that the chart must already hold, so the
    // series can be created only from here on.
    m_chart = chart;
    for (std::size_t q = 0; q < m_lines.size(); ++q) {
        m_series[q].append(addSeries(m_lines[q], m_lines[q].onRightAxis ? m_right : m_left, true));
    }
    // Without a level line m_level stays null. A value given to setLevel() then draws nothing,
    // though it still counts towards the range of the left axis.
    if (level) {
        m_level = addSeries(*level, m_left, true);
        QPen pen = m_level->pen();
        pen.setStyle(Qt::DashLine);
        m_level->setPen(pen);
    }
    // Only now: a time axis whose first series comes after the chart is in the view draws
    // neither labels nor grid.
    setChart(chart);
    setRenderHint(QPainter::Antialiasing);
    setMinimumSize(kMinimumSize); // the chart view's own minimum is a mere 131x54
    setFocusPolicy(Qt::NoFocus);  // a picture: the Tab chain stays with the window's controls
    refresh();
}

// Counted from the elapsed timer and not from the system time, so setting the computer's clock
// while the chart is open does not shift new readings against old ones.
double HistoryChart::now() const {
    return static_cast<double>(m_clock.nsecsElapsed()) / 1e9;
}

// A chart opened at 1,000,000 ms places a reading taken at 2.5 s at 1,002,500 ms.
qreal HistoryChart::clockTime(double seconds) const {
    return static_cast<qreal>(m_openedAt) + seconds * 1000.0;
}

QLineSeries* HistoryChart::addSeries(const Line& line, QValueAxis* axis, bool inLegend) {
    auto* series = new QLineSeries;
    series->setName(line.name);
    QPen pen(line.color);
    pen.setWidthF(1.5);
    series->setPen(pen);
    series->setMarkerSize(5);
    m_chart->addSeries(series);
    series->attachAxis(m_time);
    series->attachAxis(axis);
    // One legend entry per quantity, however many segments it has.
    if (!inLegend) {
        // The legend has a marker for the series only once the chart has taken it, so hiding has
        // to come after addSeries().
        for (QLegendMarker* marker : m_chart->legend()->markers(series)) {
            marker->setVisible(false);
        }
    }
    return series;
}

// Brings the number of series in line with the number of segments, then refills each one. With one
// series and three segments, two series without a legend entry are added; if the segments later
// drop to none, those two are deleted and the first is emptied.
void HistoryChart::showQuantity(std::size_t quantity) {
    const std::deque<HistorySegment>& segments = m_history.segments(quantity);
    QList<QLineSeries*>& series = m_series[quantity];
    const Line& line = m_lines[quantity];
    while (series.size() < static_cast<qsizetype>(segments.size())) {
        series.append(addSeries(line, line.onRightAxis ? m_right : m_left, false));
    }
    // The first series stays, empty, so the legend keeps the quantity.
    while (series.size() > std::max<qsizetype>(1, static_cast<qsizetype>(segments.size()))) {
        QLineSeries* last = series.takeLast();
        // removeSeries() hands ownership back to the caller, hence the delete that follows.
        m_chart->removeSeries(last);
        delete last;
    }
    for (qsizetype i = 0; i < series.size(); ++i) {
        QList<QPointF> points;
        if (i < static_cast<qsizetype>(segments.size())) {
            const HistorySegment& segment = segments[static_cast<std::size_t>(i)];
            points.reserve(static_cast<qsizetype>(segment.size()));
            for (const HistoryPoint& p : segment) {
                points.append(QPointF(clockTime(p.time), p.value));
            }
        }
        series[i]->setPointsVisible(points.size() == 1); // a lone point draws no line
        // Swaps the whole list in one update; clearing and appending point by point would notify
        // the chart each time.
        series[i]->replace(points);
    }
}

// Copies everything anew, so a point the history no longer holds leaves the chart too.
void HistoryChart::refresh() {
    for (std::size_t q = 0; q < m_lines.size(); ++q) {
        showQuantity(q);
    }
    fitAxes();
}

// The level is part of the left axis range, so a new value may move that axis as well as the line.
void HistoryChart::setLevel(std::optional<double> value) {
    m_levelValue = value;
    fitAxes();
}

void HistoryChart::resizeEvent(QResizeEvent* event) {
    // As many time labels as the width holds whole: Qt Charts would shorten them to "...".
    // The value axes with their labels and titles take about this much beside the plot.
    constexpr int kBesidePlot = 130;
    const int label =
        QFontMetrics(m_time->labelsFont()).horizontalAdvance(QStringLiteral("00:00:00"));
    const int plot = event->size().width() - kBesidePlot;
    // A label needs its own width plus a quarter as a gap, and n gaps make n + 1 ticks. With
    // labels 48 wide, a view of 400 leaves 270 for the plot: 270 / 60 + 1 = 5 ticks. A view of 520
    // gives 7, held to 6, and a very narrow one still keeps 2, the two ends.
    m_time->setTickCount(std::clamp(plot / (label + label / 4) + 1, 2, kMostTimeLabels));
    QChartView::resizeEvent(event);
}

void HistoryChart::fitAxes() {
    const std::optional<AxisRange> time = m_history.timeRange();
    // With no reading yet the axis starts at the present moment and spans the history's minimum.
    const AxisRange t =
        time.value_or(AxisRange{now(), now() + ReadingHistory::kMinimumTimeSpanSeconds});
    m_time->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(clockTime(t.low))),
                     QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(clockTime(t.high))));

    const auto fit = [&](QValueAxis* axis, bool right, int fewestDecimals) {
        std::vector<std::size_t> quantities;
        for (std::size_t q = 0; q < m_lines.size(); ++q) {
            if (m_lines[q].onRightAxis == right) {
                quantities.push_back(q);
            }
        }
        // The level takes part on the left side only. A side without any value to show gets the
        // range 0 to 1, so the axis still has a valid span.
        const AxisRange r = m_history.valueRange(quantities, right ? std::nullopt : m_levelValue)
                                .value_or(AxisRange{0, 1});
        axis->setRange(r.low, r.high);
        // This rounds the ends of the range and may change the tick count, so the decimals below
        // are worked out from what the axis holds afterwards, not from r.
        axis->applyNiceNumbers();
        const int decimals =
            axisLabelDecimals({axis->min(), axis->max()}, axis->tickCount(), fewestDecimals);
        axis->setLabelFormat(QStringLiteral("%.") + QString::number(decimals) + QLatin1Char('f'));
    };
    fit(m_left, false, m_leftDecimals);
    fit(m_right, true, m_rightDecimals);

    // Two points at the ends of the time range make the line cross the whole plot, so it has to be
    // laid again whenever that range moves. With no value the list stays empty and nothing is
    // drawn.
    if (m_level) {
        QList<QPointF> across;
        if (m_levelValue) {
            across = {QPointF(clockTime(t.low), *m_levelValue),
                      QPointF(clockTime(t.high), *m_levelValue)};
        }
        m_level->replace(across);
    }
}

} // namespace kestrova
