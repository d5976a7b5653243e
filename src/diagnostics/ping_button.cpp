#include "diagnostics/ping_button.h"

#include "diagnostics/core/ping_status.h"
#include "protocol/icmp_echo_once.h"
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
    const quint64 number = ++m_visiblePing;
    showState(255, 255, 192, QStringLiteral("Trying..."));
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
    IcmpEchoOnce(icmp, address, this, [this, number, &icmp](const EchoResult& result) {
        // A later click, or the element view resetting the button, makes this outcome stale.
        if (number == m_visiblePing &&
            m_main.controls().cmdPing->text() == QLatin1String("Trying...")) {
            showOutcome(result);
        }
        icmp.cleanSocketLayer();
    });
}

void PingButton::showOutcome(const EchoResult& result) {
    if (PingStatusText(result.status) == "Success!") {
        showState(0, 255, 0, QString::number(result.roundTripMs) + QStringLiteral(" ms"));
    } else {
        showState(255, 128, 128, QStringLiteral("Failed!"));
    }
}

void PingButton::mySilentPing(const QString& strIPAddress, std::function<void()> done) {
    if (!Validate_IP(strIPAddress.toStdString())) {
        if (done) {
            done();
        }
        return;
    }
    IcmpEcho& icmp = *m_main.platform().icmp;
    if (!icmp.startSocketLayer()) {
        socketsFailed();
        if (done) {
            done();
        }
        return;
    }
    IcmpEchoOnce(icmp, strIPAddress, this, [&icmp, done = std::move(done)](const EchoResult&) {
        icmp.cleanSocketLayer();
        if (done) {
            done();
        }
    });
}

} // namespace kestrova
