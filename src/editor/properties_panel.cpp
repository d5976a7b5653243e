// Builds frmMain's toolbar and its three framed panels.
#include "diagnostics/level_bar.h"
#include "shell/main_window.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrova {

namespace {

template <typename T> T* named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QLabel* caption(const QString& text, QWidget* parent, const char* name = nullptr) {
    auto* label = new QLabel(text, parent);
    if (name) {
        label->setObjectName(QString::fromLatin1(name));
    }
    return label;
}

QScrollBar* scrollBar(QWidget* parent, const char* name, int minimum, int maximum, int value) {
    auto* bar = named(new QScrollBar(Qt::Horizontal, parent), name);
    bar->setRange(minimum, maximum);
    bar->setSingleStep(1);
    bar->setPageStep(10);
    bar->setValue(value);
    bar->setMinimumWidth(140);
    return bar;
}

QLineEdit* textBox(QWidget* parent, const char* name, int maxLength) {
    auto* box = named(new QLineEdit(parent), name);
    box->setMaxLength(maxLength);
    return box;
}

// A label whose text changes at run time keeps one width, that of its widest text, so the
// window neither grows nor jumps when the text changes.
void holdWidth(QLabel* label, const QStringList& widestTexts, int atLeast = 0) {
    int width = atLeast;
    for (const QString& text : widestTexts) {
        width = std::max(width, label->fontMetrics().horizontalAdvance(text));
    }
    label->setMinimumWidth(width);
}

QComboBox* dropDown(QWidget* parent, const char* name, const QStringList& entries) {
    auto* list = named(new QComboBox(parent), name);
    list->addItems(entries);
    list->setCurrentIndex(-1);
    return list;
}

} // namespace

void MainWindow::buildToolbar() {
    MainControls& c = m_controls;
    c.Toolbar1 = named(new QToolBar(this), "Toolbar1");
    c.Toolbar1->setMovable(false);
    c.Toolbar1->setFloatable(false);
    c.Toolbar1->setIconSize(QSize(24, 24));
    c.Toolbar1->setContextMenuPolicy(Qt::PreventContextMenu);
    addToolBar(Qt::TopToolBarArea, c.Toolbar1);

    struct Entry {
        int index;
        const char* picture;
        const char* toolTip;
    };
    const Entry entries[] = {{1, "discover", "Auto discover elements"},
                             {2, "refresh", "Refresh list"},
                             {3, nullptr, nullptr},
                             {4, "save", "Save changes"},
                             {5, nullptr, nullptr},
                             {6, "monitor-start", "Start audio monitoring"},
                             {7, "monitor-stop", "Stop audio monitoring"}};
    for (const Entry& entry : entries) {
        QAction* action = nullptr;
        if (!entry.picture) {
            action = c.Toolbar1->addSeparator();
        } else {
            action = c.Toolbar1->addAction(
                QIcon(QStringLiteral(":/kestrova/%1.png").arg(QString::fromLatin1(entry.picture))),
                QString::fromLatin1(entry.toolTip));
            action->setToolTip(QString::fromLatin1(entry.toolTip));
            const int index = entry.index;
            connect(action, &QAction::triggered, this, [this, index] { onToolbarButton(index); });
        }
        action->setObjectName(QStringLiteral("Toolbar1_%1").arg(entry.index));
        c.toolbarButton[entry.index] = action;
    }
}

void MainWindow::buildWindow() {
    MainControls& c = m_controls;
    setWindowIcon(QIcon(QStringLiteral(":/kestrova/kestrova-nms.png")));
    buildToolbar();

    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* top = new QHBoxLayout(central);

    // Elements.
    c.frmTreeView = named(new QGroupBox(QStringLiteral("Elements"), central), "frmTreeView");
    auto* treeLayout = new QVBoxLayout(c.frmTreeView);
    c.TreeView1 = named(new QTreeWidget(c.frmTreeView), "TreeView1");
    c.TreeView1->setHeaderHidden(true);
    c.TreeView1->setRootIsDecorated(false);
    c.TreeView1->setColumnCount(1);
    // Narrow enough for a small screen at a large scale; long names scroll sideways.
    c.TreeView1->setMinimumWidth(180);
    treeLayout->addWidget(c.TreeView1);
    c.lstHidden = named(new QListWidget(c.frmTreeView), "lstHidden");
    c.lstHidden->setVisible(false);
    top->addWidget(c.frmTreeView, 0);

    auto* rightSide = new QVBoxLayout;
    // The element list keeps its natural width; the form and the diagnostics take the rest.
    top->addLayout(rightSide, 1);

    // Element properties.
    c.frmProperties =
        named(new QGroupBox(QStringLiteral("Element properties:"), central), "frmProperties");
    QWidget* p = c.frmProperties;
    auto* grid = new QGridLayout(p);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 1);
    grid->setColumnMinimumWidth(2, 16);

    c.lblElementType = caption(QStringLiteral("-"), p, "lblElementType");
    c.lblVersion = caption(QStringLiteral("-"), p, "lblVersion");
    c.txtElementName = textBox(p, "txtElementName", 16);
    c.txtElementName->setToolTip(QStringLiteral("Max 16 chars"));
    c.txtElementIP = textBox(p, "txtElementIP", 15);
    c.txtElementGW = textBox(p, "txtElementGW", 15);
    c.txtElementMask = textBox(p, "txtElementMask", 15);
    c.txtVLAN_OM = textBox(p, "txtVLAN_OM", 4);
    c.txtVLAN_Audio = textBox(p, "txtVLAN_Audio", 4);
    for (QLineEdit* vlan : {c.txtVLAN_OM, c.txtVLAN_Audio}) {
        vlan->setText(QStringLiteral("1"));
        vlan->setToolTip(QStringLiteral("Range: 1-4095"));
        vlan->setEnabled(false);
        vlan->setMaximumWidth(60);
    }
    c.chkSFNEnabled = named(new QCheckBox(QStringLiteral("On"), p), "chkSFNEnabled");
    c.chkSFNEnabled->setToolTip(QStringLiteral("Enable PTP Sync"));
    c.cmdAdjust = named(new QPushButton(QStringLiteral("Adjust..."), p), "cmdAdjust");
    c.cmdAdjust->setEnabled(false);
    c.cmbSilDetMode = dropDown(p, "cmbSilDetMode",
                               {QStringLiteral("Auto detect"), QStringLiteral("Force internal"),
                                QStringLiteral("Force external")});
    c.chkLowLatency = named(new QCheckBox(QStringLiteral("Enabled"), p), "chkLowLatency");
    c.chkLowLatency->setToolTip(QStringLiteral("Enable low latency (1.25mS) option"));

    int row = 0;
    auto left = [&](const QString& text, QWidget* w, QWidget* extra = nullptr) {
        grid->addWidget(caption(text, p), row, 0);
        if (extra) {
            auto* pair = new QHBoxLayout;
            pair->addWidget(w);
            pair->addWidget(extra);
            grid->addLayout(pair, row, 1);
        } else {
            grid->addWidget(w, row, 1);
        }
        ++row;
    };
    left(QStringLiteral("Device type:"), c.lblElementType);
    left(QStringLiteral("DSP version:"), c.lblVersion);
    left(QStringLiteral("Device name:"), c.txtElementName);
    left(QStringLiteral("Device IP:"), c.txtElementIP);
    left(QStringLiteral("Gateway IP:"), c.txtElementGW);
    left(QStringLiteral("Network mask:"), c.txtElementMask);
    {
        grid->addWidget(caption(QStringLiteral("VLAN O&M:"), p), row, 0);
        auto* pair = new QHBoxLayout;
        pair->addWidget(c.txtVLAN_OM);
        pair->addWidget(caption(QStringLiteral("Audio:"), p));
        pair->addWidget(c.txtVLAN_Audio);
        pair->addStretch();
        grid->addLayout(pair, row, 1);
        ++row;
    }
    left(QStringLiteral("SFN option:"), c.chkSFNEnabled, c.cmdAdjust);
    left(QStringLiteral("Audio routing:"), c.cmbSilDetMode);
    left(QStringLiteral("Low latency:"), c.chkLowLatency);

    c.lblElementMAC = caption(QStringLiteral("-"), p, "lblElementMAC");
    c.lblSerialNumber = caption(QStringLiteral("-"), p, "lblSerialNumber");
    c.cmbAudioType =
        dropDown(p, "cmbAudioType", {QStringLiteral("Left/Right"), QStringLiteral("MPX")});
    c.Label9 = caption(QStringLiteral("Audio source:"), p, "Label9");
    c.cmbAudioInput =
        dropDown(p, "cmbAudioInput", {QStringLiteral("Digital"), QStringLiteral("Analog")});
    c.scrlAtten = scrollBar(p, "scrlAtten", 14, 255, 255);
    // The live attenuation goes out only while the operator moves the bar, so it takes focus;
    // a drag is one change, made when the thumb is released.
    c.scrlAtten->setFocusPolicy(Qt::StrongFocus);
    c.scrlAtten->setTracking(false);
    c.scrlAtten->setVisible(false);
    c.lblAttenDB = caption(QStringLiteral("dB"), p, "lblAttenDB");
    c.lblAttenDB->setVisible(false);
    c.cmbAudioTX =
        dropDown(p, "cmbAudioTX", {QStringLiteral("Unicast"), QStringLiteral("Multicast")});
    c.lblTxTypeFixed = caption(QStringLiteral("Unicast / Multicast"), p, "lblTxTypeFixed");
    c.lblTxTypeFixed->setVisible(false);
    c.Label7 = caption(QStringLiteral("Decoder IP:"), p, "Label7");
    c.txtRemoteIP = textBox(p, "txtRemoteIP", 15);
    c.cmbNMSIPAddr = named(new QComboBox(p), "cmbNMSIPAddr");
    c.Label20 = caption(QStringLiteral("Buffer size:"), p, "Label20");
    c.scrlBuffer = scrollBar(p, "scrlBuffer", 0, 22, 0);
    c.scrlBuffer->setEnabled(false);
    c.lblLatency = caption(QStringLiteral("0mS"), p, "lblLatency");
    c.Label24 = caption(QStringLiteral("Threshold:"), p, "Label24");
    c.scrlSilDetLevel = scrollBar(p, "scrlSilDetLevel", 1, 154, 1);
    c.scrlSilDetLevel->setToolTip(QStringLiteral("Silence detector trigger level"));
    c.lblSilDetLevel = caption(QStringLiteral("0dBu"), p, "lblSilDetLevel");
    c.Label26 = caption(QStringLiteral("Timeout:"), p, "Label26");
    c.scrlSilDetTime = scrollBar(p, "scrlSilDetTime", 1, 220, 1);
    c.scrlSilDetTime->setToolTip(QStringLiteral("Silence detector time countdown"));
    c.lblSilDetTime = caption(QStringLiteral("0Sec"), p, "lblSilDetTime");
    c.cmbEncoders = named(new QComboBox(p), "cmbEncoders");
    c.cmbEncoders->addItem(QStringLiteral("<None>"));
    c.cmbEncoders->setVisible(false);
    holdWidth(c.lblElementType,
              {QStringLiteral("ENCODER"), QStringLiteral("DECODER"), QStringLiteral("UNKNOWN")});
    holdWidth(c.lblVersion, {QStringLiteral("255.255")});
    holdWidth(c.lblElementMAC, {QStringLiteral("DD:DD:DD:DD:DD:DD")});
    holdWidth(c.lblSerialNumber, {QStringLiteral("4294967295")});
    holdWidth(c.Label7, {QStringLiteral("Decoder IP:"), QStringLiteral("Multicast IP:")});
    holdWidth(c.Label9, {QStringLiteral("Audio source:"), QStringLiteral("Audio atten:")});
    holdWidth(c.lblAttenDB, {QStringLiteral("-120.5 dB")}, 64);
    holdWidth(c.lblLatency, {QStringLiteral("112.5mS")}, 64);
    holdWidth(c.lblSilDetLevel, {QStringLiteral("-49.8dBu")}, 64);
    holdWidth(c.lblSilDetTime, {QStringLiteral("100.1Sec")}, 64);

    row = 0;
    auto right = [&](QLabel* label, QWidget* w, QWidget* extra = nullptr,
                     QWidget* alternative = nullptr) {
        grid->addWidget(label, row, 3);
        auto* cell = new QHBoxLayout;
        cell->addWidget(w, 1);
        if (alternative) {
            cell->addWidget(alternative, 1);
        }
        if (extra) {
            cell->addWidget(extra);
        }
        grid->addLayout(cell, row, 4);
        ++row;
    };
    right(caption(QStringLiteral("MAC address:"), p), c.lblElementMAC);
    right(caption(QStringLiteral("Serial number:"), p), c.lblSerialNumber);
    right(caption(QStringLiteral("Audio type:"), p), c.cmbAudioType);
    right(c.Label9, c.cmbAudioInput, c.lblAttenDB, c.scrlAtten);
    right(caption(QStringLiteral("TX type:"), p), c.cmbAudioTX, nullptr, c.lblTxTypeFixed);
    right(c.Label7, c.txtRemoteIP);
    right(caption(QStringLiteral("NMS interface:"), p), c.cmbNMSIPAddr);
    right(c.Label20, c.scrlBuffer, c.lblLatency);
    right(c.Label24, c.scrlSilDetLevel, c.lblSilDetLevel);
    right(c.Label26, c.scrlSilDetTime, c.lblSilDetTime);
    grid->addWidget(c.cmbEncoders, row, 4);
    // Extra height goes below the rows, inside the frame: the rows keep their spacing.
    grid->setRowStretch(row + 1, 1);
    rightSide->addWidget(c.frmProperties, 1);
    holdPropertiesWidth();

    // Diagnostics.
    c.frmDiagnostics =
        named(new QGroupBox(QStringLiteral("Diagnostics:"), central), "frmDiagnostics");
    QWidget* d = c.frmDiagnostics;
    auto* diag = new QGridLayout(d);
    c.cmdPing = named(new QPushButton(QStringLiteral("<Click to test>"), d), "cmdPing");
    c.cmdPing->setToolTip(QStringLiteral("Test ping from NMS"));
    // As wide as its widest caption, so a ping result does not move the row.
    c.cmdPing->setMinimumWidth(c.cmdPing->sizeHint().width());
    c.cmdGetStats = named(new QPushButton(QStringLiteral("Get..."), d), "cmdGetStats");
    c.cmdGetStats->setToolTip(QStringLiteral("Fetch statistical counters"));
    c.cmdGetStats->setEnabled(false);
    c.VUMeter = named(new LevelBar(d), "VUMeter");
    c.VUMeter->setEnabled(false);
    c.lblVolume = caption(QStringLiteral("-oodBFS"), d, "lblVolume");
    c.lblVolume->setMinimumWidth(70);
    c.chkGetVolume = named(new QCheckBox(QStringLiteral("?"), d), "chkGetVolume");
    c.chkGetVolume->setToolTip(QStringLiteral("Show audio level"));
    c.chkGetVolume->setVisible(false);
    c.Slider1 = named(new QSlider(Qt::Horizontal, d), "Slider1");
    c.Slider1->setRange(1, 500);
    c.Slider1->setValue(50);
    c.Slider1->setVisible(false);
    diag->addWidget(caption(QStringLiteral("Ping:"), d), 0, 0);
    diag->addWidget(c.cmdPing, 0, 1);
    diag->addWidget(caption(QStringLiteral("Statistics:"), d), 0, 2);
    diag->addWidget(c.cmdGetStats, 0, 3);
    diag->addWidget(caption(QStringLiteral("Audio level:"), d), 0, 4);
    diag->addWidget(c.VUMeter, 0, 5);
    diag->addWidget(c.lblVolume, 0, 6);
    diag->setColumnStretch(7, 1);
    rightSide->addWidget(c.frmDiagnostics);

    c.tmrVolume = named(new QTimer(this), "tmrVolume");
    c.tmrVolume->setInterval(50);
    c.timerRemoteSent = named(new QTimer(this), "timerRemoteSent");
    c.timerRemoteSent->setInterval(3000);
    c.timerRemoteSent->setSingleShot(true);
    // A coarse timer may fire up to 5 % early: a reply in time must never be called late.
    c.timerRemoteSent->setTimerType(Qt::PreciseTimer);
}

// The encoder and decoder layouts show different controls in two rows; the frame takes the
// width of the wider layout, so a role switch never changes the window's width.
void MainWindow::holdPropertiesWidth() {
    MainControls& c = m_controls;
    int widest = 0;
    for (const bool decoder : {true, false}) {
        c.cmbAudioInput->setVisible(!decoder);
        c.cmbAudioTX->setVisible(!decoder);
        c.scrlAtten->setVisible(decoder);
        c.lblAttenDB->setVisible(decoder);
        c.lblTxTypeFixed->setVisible(decoder);
        c.frmProperties->layout()->invalidate();
        widest = std::max(widest, c.frmProperties->minimumSizeHint().width());
    }
    c.frmProperties->setMinimumWidth(widest);
}

} // namespace kestrova
