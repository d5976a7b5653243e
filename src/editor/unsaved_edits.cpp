/*
 * Shows a label on the properties frame while the form's values differ from a remembered snapshot.
 * A change signal from a watched control runs compare, which reads the whole form again through
 * formValues, while the view's panelLoaded replaces the snapshot. An event filter on the frame
 * puts the label back in place when the caption moves.
 */
#include "editor/unsaved_edits.h"

#include "editor/caption_line.h"
#include "editor/editor_controls.h"
#include "editor/element_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>

namespace kestrova {

namespace {

// The controls whose values a save sends, in the order of the form.
struct Editable {
    QList<QLineEdit*> texts;
    QList<QComboBox*> lists;
    QList<QCheckBox*> boxes;
    QList<QScrollBar*> bars;
};

// Both the signal connections and formValues go through this list, so a control added here is
// watched and compared alike.
Editable editable(const EditorControls& c) {
    return {{c.txtElementName, c.txtElementIP, c.txtElementGW, c.txtElementMask, c.txtRemoteIP},
            {c.cmbSilDetMode, c.cmbAudioType, c.cmbAudioInput, c.cmbAudioTX},
            {c.chkSFNEnabled, c.chkLowLatency},
            {c.scrlBuffer, c.scrlSilDetLevel, c.scrlSilDetTime}};
}

} // namespace

UnsavedEdits::UnsavedEdits(EditorControls& controls, ElementView& view, QObject* parent)
    : QObject(parent), m_controls(controls) {
    EditorControls& c = controls;
    m_marker = new QLabel(QStringLiteral(" \u25CF edited, not saved "), c.frmProperties);
    m_marker->setObjectName(QStringLiteral("lblUnsavedEdits"));
    m_marker->setToolTip(QStringLiteral("The form differs from the stored element"));
    m_marker->setAutoFillBackground(true); // breaks the frame line as the caption does
    m_marker->setVisible(false);
    c.frmProperties->installEventFilter(this);

    const Editable e = editable(c);
    for (QLineEdit* text : e.texts) {
        connect(text, &QLineEdit::textChanged, this, &UnsavedEdits::compare);
    }
    for (QComboBox* list : e.lists) {
        connect(list, &QComboBox::currentIndexChanged, this, &UnsavedEdits::compare);
    }
    for (QCheckBox* box : e.boxes) {
        connect(box, &QCheckBox::toggled, this, &UnsavedEdits::compare);
    }
    for (QScrollBar* bar : e.bars) {
        connect(bar, &QScrollBar::valueChanged, this, &UnsavedEdits::compare);
    }
    connect(&view, &ElementView::panelLoaded, this, &UnsavedEdits::takeBaseline);
    // Without a first snapshot the list would be empty, and the first change signal would show the
    // sign whatever the values.
    takeBaseline();
}

// One text per control in a fixed order, so two results can be compared entry by entry. Lists
// count by index, not by item text.
QStringList UnsavedEdits::formValues() const {
    const Editable e = editable(m_controls);
    QStringList values;
    for (const QLineEdit* text : e.texts) {
        values << text->text();
    }
    for (const QComboBox* list : e.lists) {
        values << QString::number(list->currentIndex());
    }
    for (const QCheckBox* box : e.boxes) {
        values << QString::number(box->isChecked());
    }
    for (const QScrollBar* bar : e.bars) {
        values << QString::number(bar->value());
    }
    return values;
}

void UnsavedEdits::takeBaseline() {
    m_baseline = formValues();
    compare();
}

// Compares values rather than noting that something changed, so typing an old value back hides the
// sign again.
void UnsavedEdits::compare() {
    const bool differs = formValues() != m_baseline;
    if (differs == m_shown) {
        return;
    }
    m_shown = differs;
    // Placed before it is shown, so the sign does not appear first at an outdated position.
    placeMarker();
    m_marker->setVisible(differs);
}

bool UnsavedEdits::eventFilter(QObject* watched, QEvent* event) {
    if (movesCaption(event)) {
        placeMarker();
    }
    return QObject::eventFilter(watched, event);
}

// At the right end of the frame's caption line, level with the caption.
void UnsavedEdits::placeMarker() {
    QGroupBox* frame = m_controls.frmProperties;
    const QRect caption = captionRect(frame);
    const QSize size = m_marker->sizeHint();
    // The caption's left inset is kept twice over at the right: with a frame 600 wide, an inset of
    // 10 and a sign 120 wide, the sign runs from 460 to 580.
    const int right = frame->width() - 2 * caption.left();
    m_marker->setGeometry(right - size.width(), caption.top(), size.width(),
                          std::max(size.height(), caption.height()));
}

} // namespace kestrova
