/*
 * Waits in a modal dialog for a remote element's MAC address, trying once a second. Showing the
 * window starts the timer, and each tick counts, pings and tries a lookup; success and timeout end
 * in finish(), an early close in reject(). Both set m_closing, which is never cleared, so one
 * instance serves one wait.
 */
#include "diagnostics/waiting_window.h"

#include "diagnostics/remote_mac.h"
#include "shell/main_window.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace kestrova {

WaitingWindow::WaitingWindow(MainWindow& main) : QDialog(&main), m_main(main) {
    setObjectName(QStringLiteral("frmWaiting"));
    setWindowTitle(QStringLiteral("Waiting remote response..."));
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(
        QStringLiteral("Please wait while retrieving response from remote element...."), this);
    label->setObjectName(QStringLiteral("lblWaitTimeout"));
    layout->addWidget(label);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("timerGetMAC"));
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &WaitingWindow::tick);
}

void WaitingWindow::run() {
    exec();
}

void WaitingWindow::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window can be shown more than once; a running timer is not restarted and a finished wait
    // does not resume.
    if (!m_closing && !m_timer->isActive()) {
        m_timer->start();
    }
}

void WaitingWindow::finish() {
    m_timer->stop();
    m_main.getMACTimeoutCount = 0;
    // Keeps a second call from accepting again.
    if (!m_closing) {
        m_closing = true;
        accept();
    }
}

void WaitingWindow::reject() {
    // The operator closed the window: no address, and the next wait counts from 0 again.
    m_timer->stop();
    m_main.getMACTimeoutCount = 0;
    m_closing = true;
    QDialog::reject();
}

void WaitingWindow::tick() {
    // A tick that waits in a message box must not be overtaken by the next one.
    if (m_inTick || m_closing) {
        return;
    }
    m_inTick = true;
    ++m_main.getMACTimeoutCount;
    const QString address = QString::fromLatin1(m_main.feedback.UDP_Response_IP);
    m_main.mySilentPing(address);
    // The window may have been closed during the ping, in which case no lookup follows.
    if (m_closing) {
        m_inTick = false;
        return;
    }
    // With getMACTimeout at 3, ticks 1 to 3 pass and the fourth ends the wait.
    if (m_main.getMACTimeoutCount > m_main.getMACTimeout) {
        finish();
    }
    // Discarded; the result that counts is the one left in the main window.
    QString scratch;
    if (ResolveRemoteMac(m_main, address, QStringLiteral(":"), scratch)) {
        finish();
    }
    m_inTick = false;
}

} // namespace kestrova
