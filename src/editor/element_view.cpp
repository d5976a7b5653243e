#include "editor/element_view.h"

#include "database/core/mac_text.h"
#include "editor/address_fields.h"
#include "editor/audio_controls.h"
#include "editor/editor_controls.h"
#include "platform/eight_bit_text.h"
#include "platform/notices.h"
#include "session/session.h"
#include "text/stored_number.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

namespace kestrova {

namespace {

// A stored list index; a text with no number gives the fallback, an index outside the list
// gives no selection.
void setListIndex(QComboBox* list, const QString& stored, int fallback) {
    int index = storedInt(stored, fallback);
    if (index < -1 || index >= list->count()) {
        index = -1;
    }
    list->setCurrentIndex(index);
}

} // namespace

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
    const ElementStore& store = m_session.store();
    if (tooManyKeysToLoad(store.keyCount(section))) {
        m_notices.showMessage(BoxIcon::Critical,
                              QStringLiteral("The data stored in your computer about this "
                                             "element, is corrupted (1).\rCannot load this "
                                             "element info."));
        Q_EMIT selectionRefused();
        return;
    }
    const auto read = [&](const char* name, const QString& defaultValue = QString()) {
        return store.read(section, name, defaultValue);
    };

    c.txtElementName->setText(read("name"));
    c.txtElementIP->setText(read("ip"));
    c.txtElementMask->setText(read("mask"));
    c.txtElementGW->setText(read("gw"));
    setListIndex(c.cmbAudioInput, read("input"), -1);
    setListIndex(c.cmbAudioType, read("type"), -1);
    setListIndex(c.cmbAudioTX, read("tx"), -1);
    c.lblVersion->setText(read("ver", QStringLiteral("2.00")));
    Q_EMIT statisticsAvailable(true);

    const Role role = roleFromNumber(storedNumber(read("role")));
    if (role == Role::Encoder) {
        m_session.setRole(Role::Encoder);
        Q_EMIT monitoringButtons(true, false);
        if (c.cmbAudioTX->currentIndex() > 0) {
            c.Label7->setText(QStringLiteral("Multicast IP:"));
            c.txtRemoteIP->setText(read("multi", QStringLiteral("239.255.255.239")));
        } else {
            c.Label7->setText(QStringLiteral("Decoder IP:"));
            c.txtRemoteIP->setText(read("remote", QStringLiteral("192.168.1.91")));
        }
    } else if (role == Role::Decoder) {
        m_session.setRole(Role::Decoder);
        c.Label7->setText(QStringLiteral("Multicast IP:"));
        c.txtRemoteIP->setText(read("multi", QStringLiteral("239.255.255.239")));
        int attenuation = storedInt(read("att", QStringLiteral("0")), 0);
        if (attenuation < c.scrlAtten->minimum()) {
            attenuation = c.scrlAtten->minimum();
            store.write(section, "att", QString::number(attenuation));
        }
        c.scrlAtten->setValue(attenuation);
        c.scrlBuffer->setValue(storedInt(read("buf", QStringLiteral("1")), 1));
        const int threshold = storedInt(read("sdl", QStringLiteral("37")), 37);
        c.scrlSilDetLevel->setValue(threshold > 0 ? threshold : 1);
        const int timeout = storedInt(read("sdt", QStringLiteral("43")), 43);
        c.scrlSilDetTime->setValue(timeout > 0 ? timeout : 1);
        setListIndex(c.cmbSilDetMode, read("sdm", QStringLiteral("0")), 0);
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
    c.lblSerialNumber->setText(read("sn"));
    c.chkSFNEnabled->setChecked(storedInt(read("sfn", QStringLiteral("0")), 0) == 1);
    c.chkLowLatency->setChecked(storedInt(read("llo", QStringLiteral("0")), 0) == 1);
    m_session.setLowLatencyFlag(c.chkLowLatency->isChecked());
    bufferDisplay();
    c.cmdAdjust->setEnabled(m_session.role() == Role::Decoder && c.chkSFNEnabled->isChecked());
    applyLayout();
    routingReaction();
    Q_EMIT pingReset(QStringLiteral("<Click to test>"));
    Q_EMIT panelLoaded();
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
