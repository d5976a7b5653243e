/*
 * Runs a modal wait that pings an address and resolves its MAC until one is found or the attempts
 * run out. Timer ticks, ping results, ARP results and the operator's close all become events for
 * one handler, which asks a separate step function for the next state and effect and then carries
 * that effect out. The effects feed new events back, so the wait advances without blocking the
 * event loop.
 */
#include "protocol/waiting_window.h"

#include "platform/arp_resolver.h"
#include "platform/notices.h"
#include "protocol/icmp_echo_once.h"
#include "protocol/remote_mac.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace kestrova {

WaitingWindow::WaitingWindow(const Platform& platform, const Notices& notices,
                             const QString& address, quint8 tickLimit,
                             std::optional<QString> storedMac)
    : QDialog(notices.window()), m_platform(platform), m_notices(notices), m_address(address),
      m_storedMac(std::move(storedMac)), m_limit(tickLimit) {
    setObjectName(QStringLiteral("frmWaiting"));
    setWindowTitle(QStringLiteral("Waiting remote response..."));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(
        QStringLiteral("Please wait while retrieving response from remote element...."), this);
    label->setObjectName(QStringLiteral("lblWaitTimeout"));
    layout->addWidget(label);
    m_ticks = new QLabel(this);
    m_ticks->setObjectName(QStringLiteral("lblWaitingTicks"));
    layout->addWidget(m_ticks);
    showTicks();
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("timerGetMAC"));
    m_timer->setInterval(1000);
    // Qt's default coarse timer may be off by about 5 percent, some 50 ms on this interval.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] { handle(MacWaitEvent::Tick); });
}

std::optional<QString> WaitingWindow::run() {
    exec();
    return m_result;
}

// Showing the window is what starts the wait, so nothing is pinged before run() opens it.
void WaitingWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    handle(MacWaitEvent::Shown);
}

void WaitingWindow::reject() {
    // The operator closed the window: no address, and the next wait counts from 0 again.
    handle(MacWaitEvent::OperatorClosed);
}

void WaitingWindow::handle(MacWaitEvent event) {
    const MacWaitStep step = macWaitStep(m_state, event);
    // The new state must be stored before the effect runs: a ping refused for its address text
    // calls back at once and enters handle() again from inside the switch.
    m_state = step.state;
    switch (step.effect) {
    case MacWaitEffect::None:
        break;
    case MacWaitEffect::StartTimer:
        // Calling start() on a running timer would begin its second afresh and delay the next
        // tick.
        if (!m_timer->isActive()) {
            m_timer->start();
        }
        break;
    case MacWaitEffect::Ping: {
        // Counted before the ping, so the callback compares the current attempt. With a limit of
        // 3, attempts 1 to 3 report PingDone and attempt 4 reports LastPingDone.
        ++m_count;
        showTicks();
        QPointer<WaitingWindow> self(this);
        // The main window outlives this wait, so the echo always ends its socket layer. The tick
        // that passes the limit still makes its attempt: the window closes after it.
        mySilentPing(*m_platform.icmp, m_notices, m_address, m_notices.window(),
                     [self](bool answered) {
                         // The echo's context is the main window, so this can run after the dialog
                         // is destroyed; the pointer is then null and the answer is dropped.
                         if (self) {
                             self->m_echoAnswered = answered;
                             self->handle(self->m_count > self->m_limit ? MacWaitEvent::LastPingDone
                                                                        : MacWaitEvent::PingDone);
                         }
                     });
        break;
    }
    case MacWaitEffect::StopAndResolve:
        m_timer->stop();
        resolve();
        break;
    case MacWaitEffect::Resolve:
        resolve();
        break;
    case MacWaitEffect::Finish:
        m_timer->stop();
        m_count = 0;
        accept();
        break;
    case MacWaitEffect::Abandon:
        m_timer->stop();
        m_count = 0;
        m_result.reset();
        // The base class is called by name because this class's reject() would send OperatorClosed
        // into handle() again.
        QDialog::reject();
        break;
    }
}

void WaitingWindow::resolve() {
    // With this window as context, no answer arrives after its destruction. The stored MAC is
    // passed on only when the latest ping was answered.
    ResolveRemoteMac(
        *m_platform.arp, m_address, QStringLiteral(":"), kArpWaitMs, this,
        [this](const std::optional<QString>& mac) {
            // An address that arrives after the wait has closed must not become the result of
            // run().
            if (mac && m_state != MacWaitState::Closed) {
                m_result = mac;
            }
            handle(mac ? MacWaitEvent::MacFound : MacWaitEvent::MacMissing);
        },
        m_echoAnswered ? m_storedMac : std::nullopt);
}

void WaitingWindow::showTicks() {
    // The tick that passes the limit still makes its attempt: limit + 1 in all.
    m_ticks->setText(QStringLiteral("Attempt %1 of %2").arg(m_count).arg(int(m_limit) + 1));
}

} // namespace kestrova
