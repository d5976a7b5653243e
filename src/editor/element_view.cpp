#include "editor/element_view.h"

#include "editor/address_fields.h"
#include "editor/audio_controls.h"
#include "editor/editor_controls.h"
#include "element/core/mac_text.h"
#include "element/core/stored_keys.h"
#include "platform/eight_bit_text.h"
#include "platform/notices.h"
#include "protocol/core/stored_config.h"
#include "session/session.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>
#include <cctype>
#include <string_view>

namespace kestrova {

ElementView::ElementView(EditorControls& controls, const Platform& platform, Session& session,
                         const Notices& notices, NmsEndpoint& endpoint)
    : m_controls(controls), m_session(session), m_notices(notices),
      m_fields(std::make_unique<AddressFields>(controls)),
      m_audio(std::make_unique<AudioControls>(controls, platform, session, endpoint)) {
    // Every writer of the role goes through the session: a change of it runs the layout
    // switch, the same role again does not.
    connect(&session, &Session::roleChanged, this, &ElementView::showRole);
    connect(&session, &Session::selectionChanged, this,
            [this](const QString& mac) { m_controls.lblElementMAC->setText(mac); });
}

ElementView::~ElementView() = default;

void ElementView::selectNode(const QString& key, const QString& text) {
    EditorControls& c = m_controls;
    Q_EMIT pingReset(QString());
    Q_EMIT monitoringButtons(false, false);
    Q_EMIT monitoringOff();
    if (text.isEmpty()) {
        Q_EMIT statisticsAvailable(false);
        return;
    }

    const std::string section = Encode_MAC(toEightBit(key));
    // One read of the record for the whole view.
    const StoredRecord record = m_session.store().record(section);
    if (tooManyKeysToLoad(record.keyCount())) {
        m_notices.showMessage(BoxIcon::Critical,
                              QStringLiteral("The data stored in your computer about this "
                                             "element, is corrupted (1).\rCannot load this "
                                             "element info."));
        Q_EMIT selectionRefused();
        return;
    }
    const StoredConfig config = readStoredConfig(record, c.scrlBuffer->maximum());
    const ConfigView& v = config.view;

    // Each control set in this order runs its own reaction, as the operator's change would.
    showNameAndAddresses(v);
    c.cmbAudioInput->setCurrentIndex(v.audioInput);
    c.cmbAudioType->setCurrentIndex(v.audioType);
    c.cmbAudioTX->setCurrentIndex(v.txType);
    c.lblVersion->setText(fromEightBit(config.version));
    Q_EMIT statisticsAvailable(true);

    const Role role = roleFromCaption(config.elementType);
    if (role == Role::Encoder) {
        m_session.setRole(Role::Encoder);
        Q_EMIT monitoringButtons(true, false);
        c.Label7->setText(v.txType > 0 ? QStringLiteral("Multicast IP:")
                                       : QStringLiteral("Decoder IP:"));
        c.txtRemoteIP->setText(fromEightBit(v.remote));
    } else if (role == Role::Decoder) {
        m_session.setRole(Role::Decoder);
        c.Label7->setText(QStringLiteral("Multicast IP:"));
        c.txtRemoteIP->setText(fromEightBit(v.remote));
        int attenuation = config.attenuation;
        if (attenuation < c.scrlAtten->minimum()) {
            attenuation = c.scrlAtten->minimum();
            m_session.store().write(section, "att", std::to_string(attenuation));
        }
        c.scrlAtten->setValue(attenuation);
        c.scrlBuffer->setValue(v.buffer);
        c.scrlSilDetLevel->setValue(v.silDetLevel);
        c.scrlSilDetTime->setValue(v.silDetTime);
        c.cmbSilDetMode->setCurrentIndex(v.silDetMode);
        applyLayout();
        routingReaction();
    } else {
        m_session.setRole(Role::Unknown);
        // The layout stays, but the remote address must not be the previous element's (the TX
        // type reaction above may have read it, too): no address until the operator types one.
        c.txtRemoteIP->clear();
    }

    // The selection record: lblElementMAC follows the session.
    m_session.select(key);
    c.lblSerialNumber->setText(fromEightBit(config.serial));
    c.chkSFNEnabled->setChecked(v.sfn);
    c.chkLowLatency->setChecked(v.lowLatency);
    m_session.setLowLatencyFlag(c.chkLowLatency->isChecked());
    bufferDisplay();
    c.cmdAdjust->setEnabled(m_session.role() == Role::Decoder && c.chkSFNEnabled->isChecked());
    applyLayout();
    routingReaction();
    Q_EMIT pingReset(QStringLiteral("<Click to test>"));
    Q_EMIT panelLoaded();
}

bool ElementView::loadVersion(const QString& mac, const RecordEntries& entries) {
    EditorControls& c = m_controls;
    if (!m_session.hasSelection() || mac != m_session.selectedMac()) {
        return false;
    }
    // Versions may hold the keys as nms.ini writes them (upper case).
    const RecordReader read = [&entries](const char* key, const std::string& fallback) {
        const std::string_view wanted(key);
        for (const auto& [stored, value] : entries) {
            if (std::equal(stored.begin(), stored.end(), wanted.begin(), wanted.end(),
                           [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
                return value;
            }
        }
        return fallback;
    };
    const StoredConfig config = storedConfig(read, c.scrlBuffer->maximum());
    const ConfigView& v = config.view;
    // The controls the operator can change for this role, in the form's order; the
    // attenuation is left out: it goes to the element as it moves, not with a save.
    showNameAndAddresses(v);
    c.cmbAudioType->setCurrentIndex(v.audioType);
    if (m_session.role() == Role::Encoder) {
        c.cmbAudioInput->setCurrentIndex(v.audioInput);
        c.cmbAudioTX->setCurrentIndex(v.txType);
    }
    if (m_session.role() == Role::Decoder) {
        c.scrlBuffer->setValue(v.buffer);
        c.scrlSilDetLevel->setValue(v.silDetLevel);
        c.scrlSilDetTime->setValue(v.silDetTime);
        c.cmbSilDetMode->setCurrentIndex(v.silDetMode);
    }
    // After the TX type, whose reaction brings the stored address of the new type.
    if (m_session.role() == Role::Encoder || m_session.role() == Role::Decoder) {
        c.txtRemoteIP->setText(fromEightBit(v.remote));
    }
    c.chkSFNEnabled->setChecked(v.sfn);
    c.chkLowLatency->setChecked(v.lowLatency);
    return true;
}

void ElementView::showNameAndAddresses(const ConfigView& v) {
    EditorControls& c = m_controls;
    c.txtElementName->setText(fromEightBit(v.name));
    c.txtElementIP->setText(fromEightBit(v.ip));
    c.txtElementMask->setText(fromEightBit(v.mask));
    c.txtElementGW->setText(fromEightBit(v.gw));
}

void ElementView::showRole(Role role) {
    m_controls.lblElementType->setText(roleText(role));
    applyLayout();
}

void ElementView::applyLayout() {
    if (m_session.role() == Role::Encoder) {
        applyEncoderLayout();
    } else if (m_session.role() == Role::Decoder) {
        applyDecoderLayout();
    }
}

void ElementView::applyEncoderLayout() {
    EditorControls& c = m_controls;
    c.cmbAudioInput->setVisible(true);
    c.cmbAudioTX->setVisible(true);
    c.lblTxTypeFixed->setVisible(false);
    c.scrlAtten->setVisible(false);
    c.lblAttenDB->setVisible(false);
    c.Label9->setText(QStringLiteral("Audio source:"));
    Q_EMIT pollingStopped();
    Q_EMIT monitoringButtons(true, false);
    Q_EMIT levelBarShown(true);
    c.scrlBuffer->setValue(0);
    c.scrlBuffer->setEnabled(false);
    c.lblLatency->setText(QStringLiteral("2.5mS"));
    c.lblLatency->setEnabled(false);
    c.cmbSilDetMode->setEnabled(false);
    c.scrlSilDetLevel->setEnabled(false);
    c.scrlSilDetTime->setEnabled(false);
    for (QLabel* label : {c.lblSilDetLevel, c.lblSilDetTime, c.Label20, c.Label24, c.Label26}) {
        label->setEnabled(false);
    }
}

void ElementView::applyDecoderLayout() {
    EditorControls& c = m_controls;
    c.cmbAudioInput->setVisible(false);
    c.cmbAudioTX->setVisible(false);
    c.lblTxTypeFixed->setVisible(true);
    c.scrlAtten->setVisible(true);
    c.scrlAtten->setEnabled(true);
    c.lblAttenDB->setVisible(true);
    c.Label9->setText(QStringLiteral("Audio atten:"));
    Q_EMIT pollingStopped();
    Q_EMIT monitoringButtons(false, false);
    Q_EMIT levelBarShown(false);
    c.scrlBuffer->setEnabled(true);
    bufferDisplay();
    m_audio->showBarTexts();
    c.lblLatency->setEnabled(true);
    c.cmbSilDetMode->setEnabled(true);
    c.scrlSilDetLevel->setEnabled(true);
    c.scrlSilDetTime->setEnabled(true);
    for (QLabel* label : {c.lblSilDetLevel, c.lblSilDetTime, c.Label20, c.Label24, c.Label26}) {
        label->setEnabled(true);
    }
}

void ElementView::bufferDisplay() {
    m_audio->bufferDisplay();
}

void ElementView::routingReaction() {
    m_audio->routingReaction();
}

void ElementView::Clear_Element_View() {
    EditorControls& c = m_controls;
    // With no element there is nothing to monitor: polling stops and both buttons wait for the
    // next selection, as a selection leaves them before it loads.
    Q_EMIT monitoringOff();
    Q_EMIT monitoringButtons(false, false);
    m_session.setRole(Role::None);
    m_session.select(QStringLiteral("-"));
    c.lblSerialNumber->setText(QStringLiteral("-"));
    c.lblVersion->setText(QStringLiteral("-"));
    c.lblLatency->setText(QStringLiteral("-mS"));
    Q_EMIT pingReset(QStringLiteral("<Unknown>"));
    for (QLineEdit* field :
         {c.txtElementName, c.txtElementIP, c.txtElementMask, c.txtElementGW, c.txtRemoteIP}) {
        field->clear();
    }
    Q_EMIT statisticsAvailable(false);
    // Nothing is selected, so nothing may act on an element: the adjustment window and the live
    // attenuation wait for the next selection, as the statistics button does.
    c.cmdAdjust->setEnabled(false);
    c.scrlAtten->setEnabled(false);
    for (QComboBox* list : {c.cmbAudioInput, c.cmbAudioType, c.cmbAudioTX}) {
        list->setCurrentIndex(-1);
    }
    Q_EMIT panelLoaded();
}

} // namespace kestrova
