#pragma once

#include "diagnostics/core/reading_history.h"
#include "protocol/core/peak_meter.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace kestrova {

class LevelStripChart;
class PeakMeterView;
class Session;
class UserSettings;

// frmLevel, "Audio level": the level reports the audio level monitor shows, on a peak meter as
// broadcast meters are read (dBFS scale, alignment level, permitted maximum, instant rise, a
// fall of 20 dB in 1.7 s, a hold mark), readouts of the current, held and highest peak, an OVER
// latch, "No data" after a second without a report, and a strip chart of the last minute. Not
// modal; it requests nothing itself.
class LevelWindow : public QDialog {
    Q_OBJECT
public:
    // The alignment level chosen is kept per user in `settings`.
    LevelWindow(Session& session, UserSettings& settings, QWidget* parent);

    // A level report the monitor has shown: its peak reading (nullopt: no level).
    void showReport(std::optional<double> dbfs);
    // Whether audio monitoring runs, and whether this window started it.
    void showMonitoring(bool on, bool startedHere);

    // Seconds on the meter's clock.
    double now() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void refresh();
    void showElement();
    void resetReadings();
    void chooseAlignment(int index);

    Session& m_session;
    UserSettings& m_settings;
    PeakMeter m_meter;
    ReadingHistory m_history;
    QElapsedTimer m_clock;
    QTimer m_refresh;
    double m_alignment = MeterScale::kDefaultAlignmentDbfs;
    double m_chartShownAt = -1;
    double m_readoutsShownAt = -1;
    bool m_readoutsLive = false;
    std::optional<double> m_lastReportAt;
    QString m_shownMac;

    QLabel* m_lblLevelElement = nullptr;
    QLabel* m_lblLevelMonitoring = nullptr;
    QLabel* m_lblLevelState = nullptr;
    PeakMeterView* m_picLevelMeter = nullptr;
    QLabel* m_lblLevelPeak = nullptr;
    QLabel* m_lblLevelHeld = nullptr;
    QLabel* m_lblLevelMaximum = nullptr;
    QLabel* m_lblLevelZone = nullptr;
    QLabel* m_lblLevelOver = nullptr;
    QPushButton* m_cmdLevelReset = nullptr;
    QComboBox* m_cmbLevelAlignment = nullptr;
    QLabel* m_lblLevelPermitted = nullptr;
    LevelStripChart* m_picLevelChart = nullptr;
};

} // namespace kestrova
