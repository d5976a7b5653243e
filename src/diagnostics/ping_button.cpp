#include "diagnostics/ping_button.h"

#include "diagnostics/core/ping_status.h"
#include "diagnostics/icmp_echo_once.h"
#include "editor/core/text_helpers.h"
#include "shell/main_window.h"

#include <QLineEdit>
#include <QPushButton>

namespace kestrova {

PingButton::PingButton(MainWindow& main) : m_main(main) {
    connect(main.controls().cmdPing, &QPushButton::clicked, this, &PingButton::visiblePing);
}

void PingButton::showState(int red, int green, int blue, const QString& caption) {
    QPushButton* button = m_main.controls().cmdPing;
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, QColor(red, green, blue));
    button->setPalette(palette);
    button->setText(caption);
}

void PingButton::socketsFailed() {
    m_main.showMessage(BoxIcon::Critical,
                       QStringLiteral("Windows Sockets not responding correctly."),
                       QStringLiteral("Ping failed"));
}

void PingButton::visiblePing() {
    showState(255, 255, 192, QStringLiteral("Trying..."));
    // The echo blocks the event loop for up to 3 s: paint the waiting state first.
    m_main.controls().cmdPing->repaint();
    const QString address = m_main.controls().txtElementIP->text();
    if (!Validate_IP(address.toStdString())) {
        return;
    }
    IcmpEcho& icmp = *m_main.platform().icmp;
    if (!icmp.startSocketLayer()) {
        socketsFailed();
        showState(255, 128, 128, QStringLiteral("No sockets!"));
        return;
    }
    const EchoResult result = IcmpEchoOnce(icmp, address);
    if (PingStatusText(result.status) == "Success!") {
        showState(0, 255, 0, QString::number(result.roundTripMs) + QStringLiteral(" ms"));
    } else {
        showState(255, 128, 128, QStringLiteral("Failed!"));
    }
    icmp.cleanSocketLayer();
}

void PingButton::mySilentPing(const QString& strIPAddress) {
    if (!Validate_IP(strIPAddress.toStdString())) {
        return;
    }
    IcmpEcho& icmp = *m_main.platform().icmp;
    if (!icmp.startSocketLayer()) {
        socketsFailed();
        return;
    }
    IcmpEchoOnce(icmp, strIPAddress);
    icmp.cleanSocketLayer();
}

} // namespace kestrova
