#pragma once
// The main window's controls, found by the object names the window gives them, so tests reach
// a control the way an operator names it and never through the window's internals.

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollBar;
class QSlider;
class QTimer;
class QToolBar;
class QTreeWidget;
class QWidget;

namespace kestrova {

class LevelBar;

struct WindowControls {
    QToolBar* Toolbar1 = nullptr;
    QAction* toolbarButton[8] = {}; // Toolbar1 entries by index 1..7
    QGroupBox* frmTreeView = nullptr;
    QTreeWidget* TreeView1 = nullptr;
    QListWidget* lstHidden = nullptr;
    QComboBox* cmbEncoders = nullptr;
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
    QLabel* lblTxTypeFixed = nullptr;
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
    QGroupBox* frmDiagnostics = nullptr;
    QPushButton* cmdPing = nullptr;
    QPushButton* cmdGetStats = nullptr;
    LevelBar* VUMeter = nullptr;
    QLabel* lblVolume = nullptr;
    QCheckBox* chkGetVolume = nullptr;
    QSlider* Slider1 = nullptr;
    QTimer* tmrVolume = nullptr;
    QTimer* timerRemoteSent = nullptr;
};

// Every control of the main window by its object name (a missing one stays null).
WindowControls controlsOf(QWidget& window);

} // namespace kestrova
