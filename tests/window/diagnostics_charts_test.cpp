// The history charts of frmStatistics and frmAdjust and the statistics window's auto refresh,
// against an element played by a socket on 127.0.0.2:2978. (tools/chart-shots draws both charts
// with an emulated element's readings, for a person to look at.)
#include "diagnostics/adjust_window.h"
#include "diagnostics/statistics_window.h"
#include "support/diag_element.h"

#include <QChartView>
#include <QCheckBox>
#include <QLineSeries>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QValueAxis>
#include <QtTest>

using namespace kestrova;
using namespace kestrova::testing;

namespace {

using Segments = QList<QList<double>>;

QString database(const QString& sfnLine) {
    return QStringLiteral("[%1]\nip=127.0.0.2\nname=SITE B\n%2\n")
        .arg(QString::fromLatin1(kDiagSection), sfnLine);
}

// The values of each drawn segment of the chart's line `name`, oldest first.
Segments segments(const QWidget& window, const char* chart, const QString& name) {
    Segments result;
    const auto* view = window.findChild<QChartView*>(QString::fromLatin1(chart));
    if (!view) {
        return {{-1e99}}; // no chart: matches nothing
    }
    for (QAbstractSeries* series : view->chart()->series()) {
        const auto* line = qobject_cast<QLineSeries*>(series);
        if (line && line->name() == name && line->count() > 0) {
            QList<double>& values = result.emplace_back();
            for (const QPointF& p : line->points()) {
                values.append(p.y());
            }
        }
    }
    return result;
}

int points(const QWidget& window, const char* chart, const QString& name) {
    int count = 0;
    for (const QList<double>& segment : segments(window, chart, name)) {
        count += static_cast<int>(segment.size());
    }
    return count;
}

const QString kRxErrors = QStringLiteral("RX frame errors");
const QString kPtpErrors = QStringLiteral("PTP errors");
const QString kAudioErrors = QStringLiteral("Audio errors");
const QString kClock = QStringLiteral("Clock difference");
const QString kLatency = QStringLiteral("Latency (AVG)");
const QString kSetting = QStringLiteral("Delay setting");

// A statistics reply with the given counts of bad and good received frames, PTP messages and
// audio frames, and the clock difference.
QByteArray counters(qint32 rxBad, qint32 rxGood, qint32 ptpBad, qint32 ptpGood, qint32 audioBad,
                    qint32 audioGood, qint32 clock) {
    return diagRecord({{Rx_Frames_Err, rxBad},
                       {Rx_Frames_OK, rxGood},
                       {PTP_Sync_Err, ptpBad},
                       {PTP_Sync_OK, ptpGood},
                       {Rx_Audio_Frames_Err, audioBad},
                       {Rx_Audio_Frames_OK, audioGood},
                       {PTP_Sync_Value, clock}});
}

// The label of each tick of the chart's value axis on `side`, as the chart draws them.
QStringList tickLabels(const QWidget& window, const char* chart, Qt::Alignment side) {
    const auto* view = window.findChild<QChartView*>(QString::fromLatin1(chart));
    if (!view) {
        return {};
    }
    QStringList labels;
    for (QAbstractAxis* axis : view->chart()->axes(Qt::Vertical)) {
        const auto* values = qobject_cast<QValueAxis*>(axis);
        if (values && values->alignment() == side) {
            // The format is "%.Nf".
            const QString format = values->labelFormat();
            QRegularExpression pattern(QStringLiteral("^%\\.(\\d)f$"));
            const QRegularExpressionMatch decimals = pattern.match(format);
            if (!decimals.hasMatch()) {
                return {QStringLiteral("unexpected format ") + format};
            }
            const double step = (values->max() - values->min()) / (values->tickCount() - 1);
            for (int tick = 0; tick < values->tickCount(); ++tick) {
                labels.append(QString::number(values->min() + tick * step, 'f',
                                              decimals.captured(1).toInt()));
            }
        }
    }
    return labels;
}

} // namespace

class DiagnosticsChartsTest : public DiagWindowTest {
    Q_OBJECT

public:
    DiagnosticsChartsTest() : DiagWindowTest(database(QStringLiteral("sfn=1"))) {}

private:
    template <typename T> static T* child(const QWidget& window, const char* name) {
        return window.findChild<T*>(QString::fromLatin1(name));
    }
    // Sends `reply` and waits until the chart's line `name` holds `count` points.
    void answer(const QWidget& window, const char* chart, const QByteArray& reply,
                const QString& name, int count) {
        m_element->send(reply);
        QTRY_COMPARE(points(window, chart, name), count);
    }

private Q_SLOTS:
    void statisticsChartAddsAPointPerReading() {
        m_test->boxes().expect(BoxAnswer::Yes);
        StatisticsWindow window(context());
        driveWindow(window, [&] {
            expectFirstRequest("GetStats");
            QVERIFY(child<QChartView>(window, "chartStatsHistory"));
            QCOMPARE(points(window, "chartStatsHistory", kRxErrors), 0);
            // The first reading: the ratios since the counters began.
            answer(window, "chartStatsHistory", counters(10, 990, 1, 99, 0, 1000, -12), kRxErrors,
                   1);
            // The next: the ratios of what was counted in between.
            child<QPushButton>(window, "cmdRefreshStats")->click();
            answer(window, "chartStatsHistory", counters(30, 1970, 1, 199, 5, 1995, 40), kRxErrors,
                   2);
            // After a reset the counts start again: a new segment, no line down from the old.
            child<QPushButton>(window, "cmdResetStats")->click();
            QTRY_COMPARE(m_element->received().last(), QByteArray("RstStats"));
            child<QPushButton>(window, "cmdRefreshStats")->click();
            answer(window, "chartStatsHistory", counters(1, 3, 0, 0, 0, 50, 25), kRxErrors, 3);
            QCOMPARE(segments(window, "chartStatsHistory", kRxErrors), (Segments{{1, 2}, {25}}));
            QCOMPARE(segments(window, "chartStatsHistory", kPtpErrors), (Segments{{1, 0}, {0}}));
            QCOMPARE(segments(window, "chartStatsHistory", kAudioErrors),
                     (Segments{{0, 0.5}, {0}}));
            QCOMPARE(segments(window, "chartStatsHistory", kClock), (Segments{{-12, 40}, {25}}));
        });
    }

    // One bad frame in fifty thousand is 0.002 %: the labels must still tell the ticks apart.
    void statisticsAxisLabelsTellTinyRatiosApart() {
        StatisticsWindow window(context());
        driveWindow(window, [&] {
            expectFirstRequest("GetStats");
            answer(window, "chartStatsHistory", counters(1, 49999, 0, 400, 1, 49999, 23), kRxErrors,
                   1);
            const QStringList labels = tickLabels(window, "chartStatsHistory", Qt::AlignLeft);
            QVERIFY(labels.size() >= 2);
            QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), labels.size());
            QVERIFY2(labels.first() == QStringLiteral("0.000") ||
                         labels.first() == QStringLiteral("0.0000"),
                     qPrintable(labels.join(QLatin1Char(' '))));
        });
    }

    void statisticsChartWithoutSfnHasNoPtpLines() {
        m_test->writeDatabase(database(QStringLiteral("sfn=0")));
        StatisticsWindow window(context());
        driveWindow(window, [&] {
            expectFirstRequest("GetStats");
            answer(window, "chartStatsHistory", counters(1, 99, 5, 5, 0, 10, 77), kRxErrors, 1);
            QCOMPARE(segments(window, "chartStatsHistory", kAudioErrors), (Segments{{0}}));
            QCOMPARE(points(window, "chartStatsHistory", kPtpErrors), 0);
            QCOMPARE(points(window, "chartStatsHistory", kClock), 0);
        });
    }

    void autoRefreshRepeatsUntilUnchecked() {
        StatisticsWindow window(context());
        auto* timer = child<QTimer>(window, "tmrStatsAuto");
        driveWindow(window, [&] {
            expectFirstRequest("GetStats");
            auto* box = child<QCheckBox>(window, "chkStatsAuto");
            QCOMPARE(box->text(), QStringLiteral("Auto refresh (1 s)"));
            QVERIFY(!box->isChecked());
            QVERIFY(!timer->isActive());
            box->setChecked(true);
            QTRY_COMPARE_WITH_TIMEOUT(m_element->received().size(), 2, 3500);
            QCOMPARE(m_element->received(), (QList<QByteArray>{"GetStats", "GetStats"}));
            // About a second apart.
            const qint64 gap = m_element->arrivals()[1] - m_element->arrivals()[0];
            QVERIFY2(gap >= 900 && gap <= 1500, qPrintable(QString::number(gap)));
            box->setChecked(false);
            QVERIFY(!timer->isActive());
            // And on again, to be stopped by closing the window.
            box->setChecked(true);
            QVERIFY(timer->isActive());
        });
        QVERIFY(!timer->isActive());
    }

    void autoRefreshWaitsForTheErrorBox() {
        // An "sfn" that is no number: the reply ends in the Error 5 box, held open for 1.5 s.
        m_test->writeDatabase(database(QStringLiteral("sfn=")));
        m_test->boxes().expect(BoxAnswer::Ok, 1500);
        StatisticsWindow window(context());
        auto* timer = child<QTimer>(window, "tmrStatsAuto");
        bool runningDuringBox = true;
        m_test->boxes().onShow([&](const ShownBox&) {
            m_element->clear();
            runningDuringBox = timer->isActive();
        });
        driveWindow(window, [&] {
            expectFirstRequest("GetStats");
            child<QCheckBox>(window, "chkStatsAuto")->setChecked(true);
            m_element->send(counters(1, 2, 3, 4, 5, 6, 7));
            QTRY_COMPARE(m_test->boxes().shown().size(), 1);
            QTRY_COMPARE(m_test->boxes().pendingExpectations(), 0);
            QVERIFY(!runningDuringBox);
            QVERIFY(m_element->received().isEmpty()); // nothing while the box was open
            QVERIFY(!child<QCheckBox>(window, "chkStatsAuto")->isChecked());
            QCOMPARE(points(window, "chartStatsHistory", kRxErrors), 0); // a failed reading
        });
        m_test->boxes().onShow({});
    }

    void resetQuestionHoldsTheAutoRefresh() {
        m_test->boxes().expect(BoxAnswer::Yes, 1500);
        StatisticsWindow window(context());
        auto* timer = child<QTimer>(window, "tmrStatsAuto");
        m_test->boxes().onShow([&](const ShownBox&) { m_element->clear(); });
        driveWindow(window, [&] {
            expectFirstRequest("GetStats");
            child<QCheckBox>(window, "chkStatsAuto")->setChecked(true);
            child<QPushButton>(window, "cmdResetStats")->click();
            // While the question was open no reading went out; the reset, then readings again.
            QTRY_COMPARE(m_element->received(), QList<QByteArray>{"RstStats"});
            QVERIFY(timer->isActive());
            QTRY_COMPARE(m_element->received().size(), 2);
            QCOMPARE(m_element->received().last(), QByteArray("GetStats"));
        });
        m_test->boxes().onShow({});
    }

    void sfnChartFollowsLatencyClockAndSetting() {
        m_test->writeDatabase(database(QStringLiteral("sfn=1\ndly=15")));
        AdjustWindow window(context());
        driveWindow(window, [&] {
            expectFirstRequest("GetDel");
            // The setting is drawn before any reading: 15 positions of 100 ns, in uS.
            QCOMPARE(segments(window, "chartSfnHistory", kSetting), (Segments{{1.5, 1.5}}));
            answer(window, "chartSfnHistory",
                   diagRecord({{PTP_Propagation_Delay_Average, 12000},
                               {Additional_Latency, 1500},
                               {PTP_Sync_Value, -30}}),
                   kLatency, 1);
            QCOMPARE(segments(window, "chartSfnHistory", kLatency), (Segments{{13.5}}));
            QCOMPARE(segments(window, "chartSfnHistory", kClock), (Segments{{-30}}));
            // Auto refresh adds a point per reply.
            child<QCheckBox>(window, "chkAutoUpdate")->setChecked(true);
            QTRY_COMPARE(m_element->received().size(), 1);
            answer(window, "chartSfnHistory",
                   diagRecord({{PTP_Propagation_Delay_Average, 12500},
                               {Additional_Latency, 1500},
                               {PTP_Sync_Value, 10}}),
                   kLatency, 2);
            QCOMPARE(segments(window, "chartSfnHistory", kLatency), (Segments{{13.5, 14}}));
            // Moving the slider moves the setting line.
            child<QScrollBar>(window, "scrlAdditionalDelay")->setValue(40);
            QCOMPARE(segments(window, "chartSfnHistory", kSetting), (Segments{{4, 4}}));
        });
    }

    void sfnChartSkipsRepliesItCannotShow() {
        // An encoder's reply shows only the fixed latencies: no reading for the chart.
        AdjustWindow window(context(QStringLiteral("ENCODER")));
        driveWindow(window, [&] {
            expectFirstRequest("GetDel");
            m_element->send(diagRecord({{PTP_Propagation_Delay_Average, 12000}}));
            QTRY_COMPARE(labelText(window, "lblFixedLatencyMAC"), QStringLiteral("265 nS"));
            QCOMPARE(points(window, "chartSfnHistory", kLatency), 0);
        });
    }
};

QTEST_MAIN(DiagnosticsChartsTest)
#include "diagnostics_charts_test.moc"
