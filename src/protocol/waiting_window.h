#pragma once

#include "platform/platform.h"
#include "protocol/core/mac_wait.h"

#include <QDialog>
#include <QString>

#include <optional>

class QLabel;
class QTimer;

namespace kestrova {

class Notices;

// frmWaiting: one silent ping and then one ARP attempt for the address every second, until the
// MAC address is known or the tick limit has passed. The ping and the ARP attempt are answered
// on the event loop; a tick that comes while an attempt is still out is left out, so ticks do
// not pile up.
class WaitingWindow : public QDialog {
    Q_OBJECT
public:
    // Opens over the notices' window; the MAC text comes back from run(), to its caller only.
    // `storedMac`: the MAC text the element at the address is stored with, when known; after an
    // answered echo, a neighbour entry still holding it is taken without waiting for the kernel
    // to check it again where the program cannot ask the element itself.
    WaitingWindow(const Platform& platform, const Notices& notices, const QString& address,
                  quint8 tickLimit, std::optional<QString> storedMac = std::nullopt);
    // Shows the window modally; returns the MAC text once it has closed, nullopt when none was
    // found (or the operator closed the window early).
    std::optional<QString> run();
    // Ticks counted in the running wait (getMACTimeoutCount); 0 once it has ended.
    quint8 tickCount() const { return m_count; }

protected:
    void showEvent(QShowEvent* event) override;
    // An early close by the operator ends the wait as a failure.
    void reject() override;

private:
    // Takes the event in the wait's state and carries out what the step says.
    void handle(MacWaitEvent event);
    void resolve();
    void showTicks();

    Platform m_platform;
    const Notices& m_notices;
    QString m_address;
    std::optional<QString> m_storedMac;
    bool m_echoAnswered = false; // the last tick's silent ping had a reply
    quint8 m_limit;
    quint8 m_count = 0;
    QTimer* m_timer = nullptr;
    QLabel* m_ticks = nullptr; // attempts made against those allowed
    MacWaitState m_state = MacWaitState::Idle;
    std::optional<QString> m_result;
};

} // namespace kestrova
