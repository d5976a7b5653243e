#pragma once

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;

namespace kestrova {

// The properties panel's controls; each member's name is also its Qt object name. Only the
// panel and its helpers in this folder reach them; tests find them by object name.
struct EditorControls {
    QGroupBox* frmProperties = nullptr;
    QLabel* lblElementType = nullptr;
    QLabel* lblVersion = nullptr;
    QLineEdit* txtElementName = nullptr;
    QLineEdit* txtElementIP = nullptr;
    QLineEdit* txtElementGW = nullptr;
    QLineEdit* txtElementMask = nullptr;
    QLineEdit* txtVLAN_OM = nullptr;
    QLineEdit* txtVLAN_Audio = nullptr;
    QCheckBox* chkSFNEnabled = nullptr;
    QPushButton* cmdAdjust = nullptr;
    QComboBox* cmbSilDetMode = nullptr;
    QCheckBox* chkLowLatency = nullptr;
    QLabel* lblElementMAC = nullptr;
    QLabel* lblSerialNumber = nullptr;
    QComboBox* cmbAudioType = nullptr;
    QLabel* Label9 = nullptr;
    QComboBox* cmbAudioInput = nullptr;
    QScrollBar* scrlAtten = nullptr;
    QLabel* lblAttenDB = nullptr;
    QComboBox* cmbAudioTX = nullptr;
    QLabel* lblTxTypeFixed = nullptr; // "Unicast / Multicast", shown for a decoder
    QLabel* Label7 = nullptr;
    QLineEdit* txtRemoteIP = nullptr;
    QComboBox* cmbNMSIPAddr = nullptr;
    QLabel* Label20 = nullptr;
    QScrollBar* scrlBuffer = nullptr;
    QLabel* lblLatency = nullptr;
    QLabel* Label24 = nullptr;
    QScrollBar* scrlSilDetLevel = nullptr;
    QLabel* lblSilDetLevel = nullptr;
    QLabel* Label26 = nullptr;
    QScrollBar* scrlSilDetTime = nullptr;
    QLabel* lblSilDetTime = nullptr;
    QLabel* lblStoredAt = nullptr; // on the frame's caption line
};

} // namespace kestrova
