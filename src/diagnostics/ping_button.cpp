/*
 * Runs a ping on each click and shows its progress and outcome as the button's colour and caption.
 * visiblePing numbers the attempt, starts the socket layer and hands over a callback, which runs
 * later and shows the outcome only if it is still wanted.
 */
#include "diagnostics/ping_button.h"

#include "diagnostics/diagnostics_controls.h"
#include "platform/core/ping_status.h"
#include "protocol/core/address_text.h"
#include "protocol/icmp_echo_once.h"

#include <QPushButton>

namespace kestrova {

PingButton::PingButton(DiagnosticsControls& controls, const Platform& platform,
                       const Notices& notices, std::function<QString()> address)
    : m_controls(controls), m_platform(platform), m_notices(notices),
      m_address(std::move(address)) {
    connect(controls.cmdPing, &QPushButton::clicked, this, &PingButton::visiblePing);
}

void PingButton::showState(int red, int green, int blue, const QString& caption) {
    QPushButton* button = m_controls.cmdPing;
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, QColor(red, green, blue));
    button->setPalette(palette);
    button->setText(caption);
}

void PingButton::visiblePing() {
    // With two quick clicks, the answer to ping 1 finds the counter at 2 and is not shown.
    const quint64 number = ++m_visiblePing;
    showState(255, 255, 192, QStringLiteral("Trying..."));
    const QString address = m_address();
    if (!Validate_IP(address.toStdString())) {
        return;
    }
    IcmpEcho& icmp = *m_platform.icmp;
    if (!icmp.startSocketLayer()) {
        reportSocketsFailed(m_notices);
        showState(255, 128, 128, QStringLiteral("No sockets!"));
        return;
    }
    // Passing `this` ties the callback to this object, whose members it uses.
    IcmpEchoOnce(icmp, address, this, [this, number, &icmp](const EchoResult& result) {
        // A later click, or the element view resetting the button, makes this outcome stale.
        if (number == m_visiblePing && m_controls.cmdPing->text() == QLatin1String("Trying...")) {
            showOutcome(result);
        }
        // Balances startSocketLayer above, so it must run for a stale outcome too.
        icmp.cleanSocketLayer();
    });
}

// Only the status text "Success!" counts as an answer; any other status shows as failed, without
// its reason.
void PingButton::showOutcome(const EchoResult& result) {
    if (PingStatusText(result.status) == "Success!") {
        showState(0, 255, 0, QString::number(result.roundTripMs) + QStringLiteral(" ms"));
    } else {
        showState(255, 128, 128, QStringLiteral("Failed!"));
    }
}

} // namespace kestrova
