#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>
#include <optional>

namespace kestrova {

class NmsEndpoint;
struct DiagnosticsControls;

// The audio level of the selected encoder: "VOL" on every tmrVolume tick, each level report
// shown as the VUMeter bar and the lblVolume reading.
class LevelMonitor : public QObject {
    Q_OBJECT
public:
    // `unreachable` runs when a level request cannot reach the element, before the warning.
    LevelMonitor(DiagnosticsControls& controls, NmsEndpoint& endpoint,
                 std::function<void()> unreachable);
    // Checks or clears chkGetVolume, which starts or stops the polling.
    void setMonitoring(bool on);
    void processLevelReport(const QByteArray& datagram);

Q_SIGNALS:
    // A report arrived while monitoring, with the reading lblVolume shows (nullopt: "-oodBFS").
    void reportShown(std::optional<double> dbfs);

private:
    // chkGetVolume changed.
    void switchReaction(bool checked);
    void showSilence();

    DiagnosticsControls& m_controls;
};

} // namespace kestrova
