#include "protocol/config_sender.h"

#include "editor/field_text.h"
#include "eventlog/event_record.h"
#include "platform/eight_bit_text.h"
#include "platform/file_system.h"
#include "platform/udp_endpoint.h"
#include "protocol/core/element_commands.h"
#include "protocol/core/save_checks.h"
#include "protocol/nms_endpoint.h"
#include "shell/main_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>

namespace kestrova {

ConfigSender::ConfigSender(MainWindow& main) : m_main(main) {
    connect(main.controls().timerRemoteSent, &QTimer::timeout, this, &ConfigSender::timedOut);
}

QString ConfigSender::failedCheck() const {
    const MainControls& c = m_main.controls();
    SaveCheckInput input;
    input.elementSelected = c.lblElementMAC->text() != QStringLiteral("-");
    input.audioInput = c.cmbAudioInput->currentIndex();
    input.audioType = c.cmbAudioType->currentIndex();
    input.txType = c.cmbAudioTX->currentIndex();
    input.name = toEightBit(c.txtElementName->text());
    // A character outside Latin-1 has no byte of its own: such an address goes to the check
    // as an empty text, which fails it, instead of as its low 8 bits.
    const auto address = [](const QLineEdit* field) {
        return isAddressText(field->text()) ? toEightBit(field->text()) : std::string();
    };
    input.ip = address(c.txtElementIP);
    input.mask = address(c.txtElementMask);
    input.gw = address(c.txtElementGW);
    input.remote = address(c.txtRemoteIP);
    input.databaseExists = m_main.platform().files->exists(m_main.platform().databasePath);
    input.decoder = c.lblElementType->text() == QLatin1String("DECODER");
    input.silDetMode = c.cmbSilDetMode->currentIndex();
    return fromEightBit(saveCheckFailure(input).value_or(std::string()));
}

void ConfigSender::Save_Changes() {
    const QString failure = failedCheck();
    if (!failure.isEmpty()) {
        m_main.showMessage(BoxIcon::Critical, failure + QStringLiteral("\rCannot save."),
                           QStringLiteral("Error!"));
        return;
    }
    const BoxAnswer answer = m_main.askYesNo(
        QStringLiteral("This configuration will be sent to selected Network Element and\r"
                       "will also be saved to local database in your computer. \r"
                       "Are you sure?"),
        QStringLiteral("Send configuration"));
    if (answer == BoxAnswer::Yes) {
        Send_Config();
    }
}

ConfigView ConfigSender::readView() const {
    const MainControls& c = m_main.controls();
    ConfigView view;
    view.ip = toEightBit(c.txtElementIP->text());
    view.mask = toEightBit(c.txtElementMask->text());
    view.gw = toEightBit(c.txtElementGW->text());
    view.remote = toEightBit(c.txtRemoteIP->text());
    view.audioInput = c.cmbAudioInput->currentIndex();
    view.audioType = c.cmbAudioType->currentIndex();
    view.txType = c.cmbAudioTX->currentIndex();
    view.sfn = c.chkSFNEnabled->isChecked();
    view.name = toEightBit(c.txtElementName->text());
    view.buffer = c.scrlBuffer->value();
    view.silDetMode = c.cmbSilDetMode->currentIndex();
    view.silDetLevel = c.scrlSilDetLevel->value();
    view.silDetTime = c.scrlSilDetTime->value();
    view.lowLatency = c.chkLowLatency->isChecked();
    return view;
}

void ConfigSender::Send_Config() {
    // The whole command comes from one reading of the view, with no event handled in between,
    // so a datagram or timer tick cannot change it half-way.
    const ConfigForm form =
        chooseConfigForm(toEightBit(m_main.controls().lblElementType->text()),
                         toEightBit(m_main.readSelected("ver", QStringLiteral("2.0"))));
    const ConfigView view = readView();
    const std::vector<std::uint8_t> command = buildConfigCommand(form, view);
    const QByteArray payload(reinterpret_cast<const char*>(command.data()),
                             static_cast<qsizetype>(command.size()));

    const QString fatalPrefix = NmsEndpoint::fatalText(101);
    NmsEndpoint& endpoint = m_main.endpoint();
    if (!endpoint.prepareToSelected(NMS_UDP_PORT, fatalPrefix)) {
        return;
    }
    QTimer* timer = m_main.controls().timerRemoteSent;
    timer->start();
    // An element that cannot be reached is not waited for: no time-out follows the warning.
    if (endpoint.sendPrepared(payload, fatalPrefix, [timer] { timer->stop(); }) !=
        NmsEndpoint::Outcome::Sent) {
        return;
    }
    logEvent(m_main.platform(), m_main.selectedSection(),
             configSentText(m_main.platform(), m_main.selectedSection(), view, form,
                            m_main.controls().scrlBuffer->maximum()));
    m_main.mySilentPing(endpoint.udpClient().remoteHost());
}

void ConfigSender::timedOut() {
    m_main.controls().timerRemoteSent->stop();
    logEvent(m_main.platform(), m_main.selectedSection(),
             QStringLiteral("Configuration timed out: no reply within 3000 ms"));
    m_main.showMessage(
        BoxIcon::Critical,
        QStringLiteral("Waiting for a response from Network Element has timed out!\rCannot save."),
        QStringLiteral("Error!"));
}

} // namespace kestrova
