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
                             const QString& address, quint8 tickLimit)
    : QDialog(notices.window()), m_platform(platform), m_notices(notices), m_address(address),
      m_limit(tickLimit) {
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
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &WaitingWindow::tick);
}

std::optional<QString> WaitingWindow::run() {
    exec();
    return m_result;
}

void WaitingWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!m_closing && !m_timer->isActive()) {
        m_timer->start();
    }
}

void WaitingWindow::finish() {
    m_timer->stop();
    m_count = 0;
    if (!m_closing) {
        m_closing = true;
        accept();
    }
}

void WaitingWindow::reject() {
    // The operator closed the window: no address, and the next wait counts from 0 again.
    m_timer->stop();
    m_count = 0;
    m_result.reset();
    m_closing = true;
    QDialog::reject();
}

void WaitingWindow::tick() {
    if (m_attempting || m_closing) {
        return;
    }
    m_attempting = true;
    ++m_count;
    showTicks();
    QPointer<WaitingWindow> self(this);
    // The main window outlives this wait, so the echo always ends its socket layer.
    mySilentPing(*m_platform.icmp, m_notices, m_address, m_notices.window(), [self] {
        if (self) {
            self->afterPing();
        }
    });
}

void WaitingWindow::showTicks() {
    // The tick that passes the limit still makes its attempt: limit + 1 in all.
    m_ticks->setText(QStringLiteral("Attempt %1 of %2").arg(m_count).arg(int(m_limit) + 1));
}

void WaitingWindow::afterPing() {
    if (m_closing) {
        m_attempting = false;
        return;
    }
    // The tick that reaches the limit still makes its ARP attempt; the window closes after it.
    if (m_count > m_limit) {
        m_timer->stop();
        m_lastAttempt = true;
    }
    ResolveRemoteMac(*m_platform.arp, m_address, QStringLiteral(":"), kArpWaitMs, this,
                     [this](const std::optional<QString>& mac) {
                         m_attempting = false;
                         if (m_closing) {
                             return;
                         }
                         if (mac) {
                             m_result = mac;
                         }
                         if (mac || m_lastAttempt) {
                             finish();
                         }
                     });
}

} // namespace kestrova
