/*
 * Fills one WindowControls value by searching a window's object tree for children whose object
 * names equal the member names. Each lookup is typed, so a child counts only when both its name
 * and its class match; otherwise the member is null. The result is a snapshot of non-owning
 * pointers: the window has to be fully built before the call and has to outlive every use of them.
 */
#include "support/window_controls.h"

#include "diagnostics/level_bar.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace kestrova {

// The search starts at the window and is recursive by default, so controls nested in the group
// boxes are reached without going through their panels. The names are strings, so renaming an
// object in the window still compiles here and shows up only as a null pointer at run time.
WindowControls controlsOf(QWidget& window) {
    WindowControls c;
    c.Toolbar1 = window.findChild<QToolBar*>(QStringLiteral("Toolbar1"));
    // The index starts at 1 to match the object names, so slot 0 is not assigned and stays null.
    // The array has 8 slots, which makes 7 the last valid index; a further button needs a larger
    // array as well as a higher bound.
    for (int index = 1; index < 8; ++index) {
        // For index 3 the name becomes "Toolbar1_3". An action is not a widget, but findChild
        // covers any QObject, provided the action has a parent inside the window's tree.
        c.toolbarButton[index] =
            window.findChild<QAction*>(QStringLiteral("Toolbar1_%1").arg(index));
    }
    c.frmTreeView = window.findChild<QGroupBox*>(QStringLiteral("frmTreeView"));
    c.TreeView1 = window.findChild<QTreeWidget*>(QStringLiteral("TreeView1"));
    c.lstHidden = window.findChild<QListWidget*>(QStringLiteral("lstHidden"));
    c.cmbEncoders = window.findChild<QComboBox*>(QStringLiteral("cmbEncoders"));
    c.frmProperties = window.findChild<QGroupBox*>(QStringLiteral("frmProperties"));
    c.lblElementType = window.findChild<QLabel*>(QStringLiteral("lblElementType"));
    c.lblVersion = window.findChild<QLabel*>(QStringLiteral("lblVersion"));
    c.txtElementName = window.findChild<QLineEdit*>(QStringLiteral("txtElementName"));
    c.txtElementIP = window.findChild<QLineEdit*>(QStringLiteral("txtElementIP"));
    c.txtElementGW = window.findChild<QLineEdit*>(QStringLiteral("txtElementGW"));
    c.txtElementMask = window.findChild<QLineEdit*>(QStringLiteral("txtElementMask"));
    c.txtVLAN_OM = window.findChild<QLineEdit*>(QStringLiteral("txtVLAN_OM"));
    c.txtVLAN_Audio = window.findChild<QLineEdit*>(QStringLiteral("txtVLAN_Audio"));
    c.chkSFNEnabled = window.findChild<QCheckBox*>(QStringLiteral("chkSFNEnabled"));
    c.cmdAdjust = window.findChild<QPushButton*>(QStringLiteral("cmdAdjust"));
    c.cmbSilDetMode = window.findChild<QComboBox*>(QStringLiteral("cmbSilDetMode"));
    c.chkLowLatency = window.findChild<QCheckBox*>(QStringLiteral("chkLowLatency"));
    c.lblElementMAC = window.findChild<QLabel*>(QStringLiteral("lblElementMAC"));
    c.lblSerialNumber = window.findChild<QLabel*>(QStringLiteral("lblSerialNumber"));
    c.cmbAudioType = window.findChild<QComboBox*>(QStringLiteral("cmbAudioType"));
    c.Label9 = window.findChild<QLabel*>(QStringLiteral("Label9"));
    c.cmbAudioInput = window.findChild<QComboBox*>(QStringLiteral("cmbAudioInput"));
    c.scrlAtten = window.findChild<QScrollBar*>(QStringLiteral("scrlAtten"));
    c.lblAttenDB = window.findChild<QLabel*>(QStringLiteral("lblAttenDB"));
    c.cmbAudioTX = window.findChild<QComboBox*>(QStringLiteral("cmbAudioTX"));
    c.lblTxTypeFixed = window.findChild<QLabel*>(QStringLiteral("lblTxTypeFixed"));
    c.Label7 = window.findChild<QLabel*>(QStringLiteral("Label7"));
    c.txtRemoteIP = window.findChild<QLineEdit*>(QStringLiteral("txtRemoteIP"));
    c.cmbNMSIPAddr = window.findChild<QComboBox*>(QStringLiteral("cmbNMSIPAddr"));
    c.Label20 = window.findChild<QLabel*>(QStringLiteral("Label20"));
    c.scrlBuffer = window.findChild<QScrollBar*>(QStringLiteral("scrlBuffer"));
    c.lblLatency = window.findChild<QLabel*>(QStringLiteral("lblLatency"));
    c.Label24 = window.findChild<QLabel*>(QStringLiteral("Label24"));
    c.scrlSilDetLevel = window.findChild<QScrollBar*>(QStringLiteral("scrlSilDetLevel"));
    c.lblSilDetLevel = window.findChild<QLabel*>(QStringLiteral("lblSilDetLevel"));
    c.Label26 = window.findChild<QLabel*>(QStringLiteral("Label26"));
    c.scrlSilDetTime = window.findChild<QScrollBar*>(QStringLiteral("scrlSilDetTime"));
    c.lblSilDetTime = window.findChild<QLabel*>(QStringLiteral("lblSilDetTime"));
    c.lblStoredAt = window.findChild<QLabel*>(QStringLiteral("lblStoredAt"));
    c.frmDiagnostics = window.findChild<QGroupBox*>(QStringLiteral("frmDiagnostics"));
    c.cmdPing = window.findChild<QPushButton*>(QStringLiteral("cmdPing"));
    c.cmdGetStats = window.findChild<QPushButton*>(QStringLiteral("cmdGetStats"));
    c.cmdLevelWindow = window.findChild<QToolButton*>(QStringLiteral("cmdLevelWindow"));
    // The typed search uses the class's meta-object, so LevelBar must be a complete type here; a
    // forward declaration would not do, hence the level_bar.h include.
    c.VUMeter = window.findChild<LevelBar*>(QStringLiteral("VUMeter"));
    c.lblVolume = window.findChild<QLabel*>(QStringLiteral("lblVolume"));
    c.chkGetVolume = window.findChild<QCheckBox*>(QStringLiteral("chkGetVolume"));
    c.Slider1 = window.findChild<QSlider*>(QStringLiteral("Slider1"));
    // Timers are plain QObjects and are found by name like the widgets, as long as they are
    // parented somewhere below the window.
    c.tmrVolume = window.findChild<QTimer*>(QStringLiteral("tmrVolume"));
    c.timerRemoteSent = window.findChild<QTimer*>(QStringLiteral("timerRemoteSent"));
    // Returning by value copies pointers only; the controls still belong to the window.
    return c;
}

} // namespace kestrova
