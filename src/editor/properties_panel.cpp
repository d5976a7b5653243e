/*
 * Builds the properties frame and carries values between its controls and the rest of the program.
 * The constructor creates the widgets, fixes the frame's width and only then attaches the helpers,
 * which reach the widgets through the shared EditorControls table. ElementView fills the form from
 * stored records, showReported fills part of it from an element's reply, and readView and
 * checkInput read it back for saving. The widgets belong to the frame as Qt children; the table
 * holds plain pointers to them.
 */
#include "editor/properties_panel.h"

#include "editor/editor_controls.h"
#include "editor/element_view.h"
#include "editor/field_text.h"
#include "editor/interface_selection.h"
#include "editor/stored_at.h"
#include "editor/unsaved_edits.h"
#include "platform/eight_bit_text.h"
#include "protocol/core/feedback_record.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>

namespace kestrova {

namespace {

// Returns the widget with its own type, so creating, naming and storing it fit in one expression.
template <typename T> T* named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Captions made without a name are fixed texts that no member of the table points to.
QLabel* caption(const QString& text, QWidget* parent, const char* name = nullptr) {
    auto* label = new QLabel(text, parent);
    if (name) {
        label->setObjectName(QString::fromLatin1(name));
    }
    return label;
}

QScrollBar* scrollBar(QWidget* parent, const char* name, int minimum, int maximum, int value) {
    auto* bar = named(new QScrollBar(Qt::Horizontal, parent), name);
    // The range must come before the value: a new bar spans 0 to 99, so the attenuation's starting
    // 255 would be cut to 99.
    bar->setRange(minimum, maximum);
    bar->setSingleStep(1);
    bar->setPageStep(10);
    bar->setValue(value);
    bar->setMinimumWidth(120); // leaves the element list room on a small screen at a large scale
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
        // Measured with the label's present font. The result is a minimum, so a text wider than
        // those listed would still widen the label.
        width = std::max(width, label->fontMetrics().horizontalAdvance(text));
    }
    label->setMinimumWidth(width);
}

QComboBox* dropDown(QWidget* parent, const char* name, const QStringList& entries) {
    auto* list = named(new QComboBox(parent), name);
    list->addItems(entries);
    // Adding entries to an empty list selects the first one. Going back to -1 leaves nothing
    // chosen, and checkInput passes that -1 on until a selection or the operator sets an entry.
    list->setCurrentIndex(-1);
    return list;
}

} // namespace

// Creates the controls first and then places them in the grid, filling the table on the way.
// Nothing is connected yet, so the starting values set here run no reactions.
void PropertiesPanel::build() {
    EditorControls& c = *m_controls;
    c.frmProperties = this;
    QWidget* p = this;
    auto* grid = new QGridLayout(p);
    // Columns 0 and 1 hold the left captions and fields, 3 and 4 the right ones. The two field
    // columns share spare width equally; column 2 is an empty gap.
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
    // Off until ElementView finds a decoder with the SFN option checked.
    c.cmdAdjust->setEnabled(false);
    // The order of entries matters: the index itself is what readView returns and what
    // showReported receives, so a new entry belongs at the end.
    c.cmbSilDetMode = dropDown(p, "cmbSilDetMode",
                               {QStringLiteral("Auto detect"), QStringLiteral("Force internal"),
                                QStringLiteral("Force external")});
    c.chkLowLatency = named(new QCheckBox(QStringLiteral("Enabled"), p), "chkLowLatency");
    c.chkLowLatency->setToolTip(QStringLiteral("Enable low latency (1.25mS) option"));

    int row = 0;
    // Adds one caption and field to the left half and moves on a row. The counter is captured by
    // reference, so the order of the calls is the order on screen.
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
        // Built by hand because this row needs two fields with a caption between them, more than
        // left() can place.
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
    // The limits equal kAttenMinimum and kAttenMaximum. The bar starts at 255, which attenuationDb
    // turns into 0 dB; 254 gives -0.5 dB.
    c.scrlAtten = scrollBar(p, "scrlAtten", 14, 255, 255);
    // The live attenuation goes out only while the operator moves the bar, so it takes focus;
    // a drag is one change, made when the thumb is released.
    c.scrlAtten->setFocusPolicy(Qt::StrongFocus);
    c.scrlAtten->setTracking(false);
    c.scrlAtten->setVisible(false);
    c.lblAttenDB = caption(QStringLiteral("dB"), p, "lblAttenDB");
    c.lblAttenDB->setVisible(false);
    // Index 0 is unicast and 1 multicast; ElementView tests for an index above 0 to caption the
    // remote address.
    c.cmbAudioTX =
        dropDown(p, "cmbAudioTX", {QStringLiteral("Unicast"), QStringLiteral("Multicast")});
    c.lblTxTypeFixed = caption(QStringLiteral("Unicast / Multicast"), p, "lblTxTypeFixed");
    c.lblTxTypeFixed->setVisible(false);
    c.Label7 = caption(QStringLiteral("Decoder IP:"), p, "Label7");
    c.txtRemoteIP = textBox(p, "txtRemoteIP", 15);
    c.cmbNMSIPAddr = named(new QComboBox(p), "cmbNMSIPAddr");
    c.Label20 = caption(QStringLiteral("Buffer size:"), p, "Label20");
    // This maximum is only the starting one; setBufferMaximum can change it.
    c.scrlBuffer = scrollBar(p, "scrlBuffer", 0, 22, 0);
    c.scrlBuffer->setEnabled(false);
    c.lblLatency = caption(QStringLiteral("0mS"), p, "lblLatency");
    c.Label24 = caption(QStringLiteral("Threshold:"), p, "Label24");
    // Starts at 1 because thresholdDbu takes a logarithm, and zero has none. By that formula the
    // range runs from -49.8 dBu at 1 to -6.0 dBu at 154.
    c.scrlSilDetLevel = scrollBar(p, "scrlSilDetLevel", 1, 154, 1);
    c.scrlSilDetLevel->setToolTip(QStringLiteral("Silence detector trigger level"));
    c.lblSilDetLevel = caption(QStringLiteral("0dBu"), p, "lblSilDetLevel");
    c.Label26 = caption(QStringLiteral("Timeout:"), p, "Label26");
    // By timeoutSeconds the range runs from 0.5 s at 1 to 100.1 s at 220, the widest text held
    // below.
    c.scrlSilDetTime = scrollBar(p, "scrlSilDetTime", 1, 220, 1);
    c.scrlSilDetTime->setToolTip(QStringLiteral("Silence detector time countdown"));
    c.lblSilDetTime = caption(QStringLiteral("0Sec"), p, "lblSilDetTime");
    holdWidth(c.lblElementType,
              {QStringLiteral("ENCODER"), QStringLiteral("DECODER"), QStringLiteral("UNKNOWN")});
    holdWidth(c.lblVersion, {QStringLiteral("255.255")});
    holdWidth(c.lblElementMAC, {QStringLiteral("DD:DD:DD:DD:DD:DD")});
    holdWidth(c.lblSerialNumber, {QStringLiteral("4294967295")});
    holdWidth(c.Label7, {QStringLiteral("Decoder IP:"), QStringLiteral("Multicast IP:")});
    holdWidth(c.Label9, {QStringLiteral("Audio source:"), QStringLiteral("Audio atten:")});
    holdWidth(c.lblAttenDB, {QStringLiteral("-120.5 dB")}, 64);
    // The starting maximum of 22 gives at most 2.5 x 22 + 5 = 60 ms; the wider text leaves room
    // for a raised maximum, as step 43 gives 112.5 ms.
    holdWidth(c.lblLatency, {QStringLiteral("112.5mS")}, 64);
    holdWidth(c.lblSilDetLevel, {QStringLiteral("-49.8dBu")}, 64);
    holdWidth(c.lblSilDetTime, {QStringLiteral("100.1Sec")}, 64);

    // Starts again at the top for the right half. Both halves have ten rows, so they line up; a
    // row added to one side leaves a gap on the other.
    row = 0;
    auto right = [&](QLabel* label, QWidget* w, QWidget* extra = nullptr,
                     QWidget* alternative = nullptr) {
        grid->addWidget(label, row, 3);
        auto* cell = new QHBoxLayout;
        cell->addWidget(w, 1);
        // The alternative shares the cell with the main control at equal stretch. A hidden widget
        // takes no room, so whichever of the two is visible fills the cell.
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
    // The order in the cell is input list, attenuation bar, dB text: an encoder shows the first, a
    // decoder the other two.
    right(c.Label9, c.cmbAudioInput, c.lblAttenDB, c.scrlAtten);
    right(caption(QStringLiteral("TX type:"), p), c.cmbAudioTX, nullptr, c.lblTxTypeFixed);
    right(c.Label7, c.txtRemoteIP);
    right(caption(QStringLiteral("NMS interface:"), p), c.cmbNMSIPAddr);
    right(c.Label20, c.scrlBuffer, c.lblLatency);
    right(c.Label24, c.scrlSilDetLevel, c.lblSilDetLevel);
    right(c.Label26, c.scrlSilDetTime, c.lblSilDetTime);
    // Extra height goes below the rows, inside the frame: the rows keep their spacing.
    grid->setRowStretch(row + 1, 1);
    // Scroll bars take no focus by default: without it they cannot be moved from the keys.
    for (QScrollBar* bar : {c.scrlBuffer, c.scrlSilDetLevel, c.scrlSilDetTime}) {
        bar->setFocusPolicy(Qt::StrongFocus);
    }
}

// The encoder and decoder layouts show different controls in two rows; the frame takes the
// width of the wider layout, so a role switch never changes the window's width.
void PropertiesPanel::holdPanelWidth() {
    EditorControls& c = *m_controls;
    int widest = 0;
    // The encoder pass must stay last: the visibility it sets is what the panel starts with.
    for (const bool decoder : {true, false}) {
        c.cmbAudioInput->setVisible(!decoder);
        c.cmbAudioTX->setVisible(!decoder);
        c.scrlAtten->setVisible(decoder);
        c.lblAttenDB->setVisible(decoder);
        c.lblTxTypeFixed->setVisible(decoder);
        // The layout caches its size, so without this the second pass could measure the first
        // pass's width.
        layout()->invalidate();
        widest = std::max(widest, minimumSizeHint().width());
    }
    setMinimumWidth(widest);
}

PropertiesPanel::PropertiesPanel(const Platform& platform, Session& session, const Notices& notices,
                                 NmsEndpoint& endpoint, QWidget* parent)
    : QGroupBox(QStringLiteral("Element properties:"), parent),
      m_controls(std::make_unique<EditorControls>()) {
    setObjectName(QStringLiteral("frmProperties"));
    build();
    // Needs the finished grid, and runs before the helpers exist, so its visibility changes reach
    // none of them.
    holdPanelWidth();
    EditorControls& c = *m_controls;
    m_view = std::make_unique<ElementView>(c, platform, session, notices, endpoint);
    m_interfaces =
        std::make_unique<InterfaceSelection>(c.cmbNMSIPAddr, platform, session, notices, endpoint);
    // Created before the stored-values caption, which is given this object's marker to keep clear
    // of.
    m_unsavedEdits = new UnsavedEdits(c, *m_view, this);
    m_storedAt = new StoredAt(c, session, this);
    m_storedAt->keepClearOf(m_unsavedEdits->marker());
    // A selection and a clearing emit panelLoaded, loadVersion does not: putting a kept version
    // into the form does not refresh the caption by this route.
    connect(m_view.get(), &ElementView::panelLoaded, m_storedAt, &StoredAt::refresh);
    connect(c.cmdAdjust, &QPushButton::clicked, this, &PropertiesPanel::adjustRequested);
}

PropertiesPanel::~PropertiesPanel() {
    // The stored-values caption and the unsaved-edits marker watch the panel's events and read
    // its controls: they go before them, not among the children deleted after the controls'
    // table is gone.
    delete m_storedAt;
    // Deleting a child by hand also takes it off its parent's list, so the frame does not delete
    // it again.
    delete m_unsavedEdits;
}

QSize PropertiesPanel::sizeHint() const {
    // Asks for the held minimum width instead of the wider one the group box would prefer; the
    // height stays the group box's own.
    return {std::max(minimumWidth(), minimumSizeHint().width()), QGroupBox::sizeHint().height()};
}

QString PropertiesPanel::typedAddress() const {
    return m_controls->txtElementIP->text();
}

void PropertiesPanel::setBufferMaximum(int maximum) {
    // A maximum below the current position pulls the bar down to it, which runs the bar's
    // reactions. ElementView reads the maximum at each load, so a new limit counts from the next
    // load on.
    m_controls->scrlBuffer->setMaximum(maximum);
}

QList<QWidget*> PropertiesPanel::tabChain() const {
    const EditorControls& c = *m_controls;
    // Runs down the left half, then the right. Controls that share a cell are all listed, since Qt
    // passes over hidden and disabled ones when the focus moves.
    return {c.txtElementName, c.txtElementIP,  c.txtElementGW,    c.txtElementMask, c.txtVLAN_OM,
            c.txtVLAN_Audio,  c.chkSFNEnabled, c.cmdAdjust,       c.cmbSilDetMode,  c.chkLowLatency,
            c.cmbAudioType,   c.cmbAudioInput, c.scrlAtten,       c.cmbAudioTX,     c.txtRemoteIP,
            c.cmbNMSIPAddr,   c.scrlBuffer,    c.scrlSilDetLevel, c.scrlSilDetTime};
}

// Copies the controls as they stand and judges nothing: a list without a choice gives -1, and
// addresses are converted without the Latin-1 test that checkInput makes. The attenuation and the
// VLAN fields are not part of the result.
ConfigView PropertiesPanel::readView() const {
    const EditorControls& c = *m_controls;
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

// Gathers what the save check looks at. Unlike readView it leaves out the bars and check boxes and
// blanks any address that isAddressText refuses.
SaveCheckInput PropertiesPanel::checkInput() const {
    const EditorControls& c = *m_controls;
    SaveCheckInput input;
    input.audioInput = c.cmbAudioInput->currentIndex();
    input.audioType = c.cmbAudioType->currentIndex();
    input.txType = c.cmbAudioTX->currentIndex();
    // UTF-32 gives one element per code point, so a character that takes two UTF-16 units counts
    // once.
    input.name = c.txtElementName->text().toStdU32String();
    // A character outside Latin-1 has no byte of its own: such an address goes to the check
    // as an empty text, which fails it, instead of as its low 8 bits.
    const auto address = [](const QLineEdit* field) {
        return isAddressText(field->text()) ? toEightBit(field->text()) : std::string();
    };
    input.ip = address(c.txtElementIP);
    input.mask = address(c.txtElementMask);
    input.gw = address(c.txtElementGW);
    input.remote = address(c.txtRemoteIP);
    input.silDetMode = c.cmbSilDetMode->currentIndex();
    return input;
}

ControlRanges PropertiesPanel::ranges() const {
    const EditorControls& c = *m_controls;
    // The values are matched by position, so their order must follow the members of ControlRanges.
    // Attenuation gives only its minimum and the buffer only its maximum.
    return {c.scrlAtten->minimum(),       c.scrlBuffer->maximum(),     c.scrlSilDetLevel->minimum(),
            c.scrlSilDetLevel->maximum(), c.scrlSilDetTime->minimum(), c.scrlSilDetTime->maximum()};
}

// Shows what the element reported and leaves the name, addresses and audio lists alone. Each bar
// limits the value to its own range, so a reported attenuation of 10 shows as 14, and a bar's
// reactions run only if its position changes.
void PropertiesPanel::showReported(const FeedbackRecord& r) {
    EditorControls& c = *m_controls;
    c.lblSerialNumber->setText(QString::number(r.UDP_Response_Serial));
    c.lblVersion->setText(fromEightBit(versionText(r)));
    c.scrlAtten->setValue(r.UDP_Response_Atten);
    c.scrlBuffer->setValue(r.UDP_Response_Buffer);
    // An index beyond the list is refused by the control, which keeps its entry.
    if (r.UDP_Response_SilDet_Mode < c.cmbSilDetMode->count()) {
        c.cmbSilDetMode->setCurrentIndex(r.UDP_Response_SilDet_Mode);
    }
    c.scrlSilDetLevel->setValue(r.UDP_Response_SilDet_Level);
    c.scrlSilDetTime->setValue(r.UDP_Response_SilDet_Time);
}

} // namespace kestrova
