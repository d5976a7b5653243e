#include "editor/audio_controls.h"

#include "editor/core/display_formulas.h"
#include "editor/number_text.h"
#include "protocol/aux_commands.h"
#include "shell/main_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

namespace kestrova {

AudioControls::AudioControls(MainWindow& main) : m_main(main) {
    MainControls& c = m_main.controls();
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
}

void AudioControls::txTypeReaction() {
    MainControls& c = m_main.controls();
    if (c.lblElementType->text() != QLatin1String("ENCODER")) {
        return;
    }
    if (c.cmbAudioTX->currentIndex() > 0) {
        c.Label7->setText(QStringLiteral("Multicast IP:"));
        c.txtRemoteIP->setText(m_main.readSelected("multi", QStringLiteral("239.255.255.239")));
    } else {
        c.Label7->setText(QStringLiteral("Decoder IP:"));
        c.txtRemoteIP->setText(m_main.readSelected("remote", QStringLiteral("192.168.1.91")));
    }
}

void AudioControls::attenuationReaction(int value) {
    MainControls& c = m_main.controls();
    const std::optional<double> db = attenuationDb(value);
    c.lblAttenDB->setText(db ? numberText(*db) + QStringLiteral(" dB") : QStringLiteral("Mute"));
    // Only the operator's own movement goes to the element: a value set by a selection or a
    // feedback arrives while the focus is elsewhere.
    if (c.lblElementType->text() == QLatin1String("DECODER") && c.scrlAtten->hasFocus()) {
        if (Send_Attenuation(m_main, static_cast<quint8>(value))) {
            m_main.writeSelected("att", QString::number(value));
        }
    }
}

void AudioControls::bufferDisplay() {
    MainControls& c = m_main.controls();
    const double ms = bufferLatencyMs(c.scrlBuffer->value(), m_main.GpsEditionFlag,
                                      c.chkSFNEnabled->isChecked(), m_main.LowLatencyFlag);
    c.lblLatency->setText(numberText(ms) + QStringLiteral("mS"));
}

void AudioControls::lowLatencyReaction() {
    m_main.LowLatencyFlag = m_main.controls().chkLowLatency->isChecked();
    bufferDisplay();
}

void AudioControls::routingReaction() {
    MainControls& c = m_main.controls();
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
    m_main.controls().lblSilDetLevel->setText(numberText(thresholdDbu(value)) +
                                              QStringLiteral("dBu"));
}

void AudioControls::timeoutDisplay(int value) {
    m_main.controls().lblSilDetTime->setText(numberText(timeoutSeconds(value)) +
                                             QStringLiteral("Sec"));
}

} // namespace kestrova
