#pragma once

#include "platform/platform.h"

#include <QGroupBox>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

namespace kestrova {

class LevelMonitor;
class LevelWindow;
class NmsEndpoint;
class Notices;
class PingButton;
class Session;
struct DiagnosticsControls;

// frmDiagnostics: the ping of the typed address, the statistics button, the level bar and the
// audio level monitor. Opens the statistics and SFN adjustment windows for the selection.
class DiagnosticsPanel : public QGroupBox {
    Q_OBJECT
public:
    // `pingAddress` gives the address the ping button tries (the one typed in the form).
    DiagnosticsPanel(const Platform& platform, Session& session, const Notices& notices,
                     NmsEndpoint& endpoint, std::function<QString()> pingAddress,
                     QWidget* parent = nullptr);
    ~DiagnosticsPanel() override;

    // Checks or clears chkGetVolume, which starts or stops the level polling.
    void setMonitoring(bool on);
    // Polling off and its box hidden, as a layout switch leaves it.
    void stopPolling();
    // The level bar for an encoder (enabled) or any other element, showing silence.
    void showLevelBar(bool enabled);
    // The bar at zero length, as an emptied list leaves it.
    void clearLevelBar();
    // The ping button at rest, with a new caption unless it is empty.
    void resetPing(const QString& caption = QString());
    void setStatisticsEnabled(bool enabled);
    void openAdjust();
    // The panel's controls in Tab order.
    QList<QWidget*> tabChain() const;

    LevelMonitor& levelMonitor() { return *m_levelMonitor; }
    // frmLevel once cmdLevelWindow opened it, otherwise null.
    LevelWindow* levelWindow() const;

Q_SIGNALS:
    // The level request found the element unreachable: audio monitoring ends.
    void monitoringEnded();
    // The level meter window wants audio monitoring on, as "Start audio monitoring" turns it on.
    void monitoringRequested();

private:
    void openStatistics();
    void openLevelWindow();

    Platform m_platform;
    Session& m_session;
    const Notices& m_notices;
    std::unique_ptr<DiagnosticsControls> m_controls;
    std::unique_ptr<PingButton> m_ping;
    std::unique_ptr<LevelMonitor> m_levelMonitor;
    QPointer<LevelWindow> m_levelWindow;
};

} // namespace kestrova
