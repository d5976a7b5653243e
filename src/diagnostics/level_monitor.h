#pragma once

#include <QByteArray>
#include <QObject>

namespace kestrova {

class MainWindow;

// The audio level of the selected encoder: "VOL" on every tmrVolume tick, each level report
// shown as the VUMeter bar and the lblVolume reading.
class LevelMonitor : public QObject {
    Q_OBJECT
public:
    explicit LevelMonitor(MainWindow& main);
    // Checks or clears chkGetVolume, which starts or stops the polling.
    void setMonitoring(bool on);
    void processLevelReport(const QByteArray& datagram);

private:
    // chkGetVolume changed.
    void switchReaction(bool checked);
    void showSilence();

    MainWindow& m_main;
};

} // namespace kestrova
