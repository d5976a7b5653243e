#include "editor/audio_controls.h"

#include "editor/core/display_formulas.h"
#include "editor/editor_controls.h"
#include "protocol/aux_commands.h"
#include "protocol/event_record.h"
#include "session/session.h"
#include "text/number_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstdlib>

namespace kestrova {

AudioControls::AudioControls(EditorControls& controls, const Platform& platform, Session& session,
                             NmsEndpoint& endpoint)
    : m_controls(controls), m_platform(platform), m_session(session), m_endpoint(endpoint) {
    EditorControls& c = controls;
    // Qt's scroll bars step backwards for the right arrow key; these are settings, so the arrow
    // keys move the value the way they point.
    for (QScrollBar* bar : {c.scrlAtten, c.scrlBuffer, c.scrlSilDetLevel, c.scrlSilDetTime}) {
        bar->setInvertedControls(false);
    }
    connect(c.cmbAudioTX, &QComboBox::currentIndexChanged, this, &AudioControls::txTypeReaction);
    connect(c.scrlAtten, &QScrollBar::valueChanged, this, &AudioControls::attenuationReaction);
    connect(c.scrlBuffer, &QScrollBar::valueChanged, this, &AudioControls::bufferDisplay);
    connect(c.chkLowLatency, &QCheckBox::toggled, this, &AudioControls::lowLatencyReaction);
    connect(c.cmbSilDetMode, &QComboBox::currentIndexChanged, this,
            &AudioControls::routingReaction);
    connect(c.scrlSilDetLevel, &QScrollBar::valueChanged, this, &AudioControls::thresholdDisplay);
    connect(c.scrlSilDetTime, &QScrollBar::valueChanged, this, &AudioControls::timeoutDisplay);
    c.scrlAtten->installEventFilter(this);
}

bool AudioControls::eventFilter(QObject* watched, QEvent* event) {
    QScrollBar* atten = m_controls.scrlAtten;
    if (watched != atten || event->type() != QEvent::Wheel) {
        return false;
    }
    // Each notch (120 units of rotation) is one single step, as an arrow key is: the bar takes
    // the focus, so every step is the operator's change and goes to the element at once.
    // Upwards or to the right raises the value, as Qt's own wheel handling does.
    const auto* wheel = static_cast<const QWheelEvent*>(event);
    const QPoint angle = wheel->angleDelta();
    int units = angle.y() != 0 ? angle.y() : -angle.x();
    if (wheel->inverted() != atten->invertedControls()) {
        units = -units;
    }
    m_wheelUnits += units;
    const int steps = m_wheelUnits / 120;
    m_wheelUnits %= 120;
    if (steps != 0) {
        atten->setFocus(Qt::MouseFocusReason);
        for (int i = 0; i < std::abs(steps); ++i) {
            atten->triggerAction(steps > 0 ? QAbstractSlider::SliderSingleStepAdd
                                           : QAbstractSlider::SliderSingleStepSub);
        }
    }
    return true;
}

void AudioControls::txTypeReaction() {
    EditorControls& c = m_controls;
    if (m_session.role() != Role::Encoder) {
        return;
    }
    if (c.cmbAudioTX->currentIndex() > 0) {
        c.Label7->setText(QStringLiteral("Multicast IP:"));
        c.txtRemoteIP->setText(m_session.readSelected("multi"));
    } else {
        c.Label7->setText(QStringLiteral("Decoder IP:"));
        c.txtRemoteIP->setText(m_session.readSelected("remote"));
    }
}

void AudioControls::showAttenuation(int value) {
    const std::optional<double> db = attenuationDb(value);
    m_controls.lblAttenDB->setText(db ? numberText(*db) + QStringLiteral(" dB")
                                      : QStringLiteral("Mute"));
}

void AudioControls::showBarTexts() {
    EditorControls& c = m_controls;
    showAttenuation(c.scrlAtten->value());
    thresholdDisplay(c.scrlSilDetLevel->value());
    timeoutDisplay(c.scrlSilDetTime->value());
}

void AudioControls::attenuationReaction(int value) {
    EditorControls& c = m_controls;
    showAttenuation(value);
    // Only the operator's own movement goes to the element: a value set by a selection or a
    // feedback arrives while the focus is elsewhere.
    if (m_session.role() == Role::Decoder && c.scrlAtten->hasFocus()) {
        if (Send_Attenuation(m_endpoint, static_cast<quint8>(value))) {
            m_session.writeSelected("att", QString::number(value));
            logEvent(m_platform, m_session.selectedSection(),
                     QStringLiteral("Attenuation changed live: step %1 (%2)")
                         .arg(value)
                         .arg(c.lblAttenDB->text()));
        }
    }
}

void AudioControls::bufferDisplay() {
    EditorControls& c = m_controls;
    const double ms = bufferLatencyMs(c.scrlBuffer->value(), m_session.GpsEditionFlag(),
                                      c.chkSFNEnabled->isChecked(), m_session.LowLatencyFlag());
    c.lblLatency->setText(numberText(ms) + QStringLiteral("mS"));
}

void AudioControls::lowLatencyReaction() {
    m_session.setLowLatencyFlag(m_controls.chkLowLatency->isChecked());
    bufferDisplay();
}

void AudioControls::routingReaction() {
    EditorControls& c = m_controls;
    // A disabled list is the encoder layout: the detector does not apply whatever its entry.
    const bool enabled = c.cmbSilDetMode->isEnabled() && c.cmbSilDetMode->currentIndex() <= 0;
    for (QWidget* control :
         {static_cast<QWidget*>(c.scrlSilDetLevel), static_cast<QWidget*>(c.scrlSilDetTime),
          static_cast<QWidget*>(c.lblSilDetLevel), static_cast<QWidget*>(c.lblSilDetTime),
          static_cast<QWidget*>(c.Label24), static_cast<QWidget*>(c.Label26)}) {
        control->setEnabled(enabled);
    }
}

void AudioControls::thresholdDisplay(int value) {
    m_controls.lblSilDetLevel->setText(numberText(thresholdDbu(value)) + QStringLiteral("dBu"));
}

void AudioControls::timeoutDisplay(int value) {
    m_controls.lblSilDetTime->setText(numberText(timeoutSeconds(value)) + QStringLiteral("Sec"));
}

} // namespace kestrova
