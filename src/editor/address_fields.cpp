#include "editor/address_fields.h"

#include "editor/editor_controls.h"
#include "editor/field_text.h"
#include "protocol/core/element_fields.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTimer>
#include <QValidator>

#include <algorithm>
#include <string>

namespace kestrova {

namespace {

const QColor kInvalidAddress(255, 128, 128);

// Caret at the start, every character selected, so typing replaces the old value.
void selectWhole(QLineEdit* field) {
    const int length = static_cast<int>(field->text().size());
    field->setSelection(length, -length);
}

// Focus that comes and goes with the window or a popup is no entering or leaving of the field.
bool isFieldFocusChange(const QEvent* event) {
    const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

// A field's maximum length, for what the operator types, pastes or drops only. Qt's own limit
// also cuts a text the program sets, and a stored value must be shown whole (an over-long
// address as invalid); a name is cut to its 16 characters where it is sent.
//
// The name field also refuses a character that is no printable Latin-1, typed or pasted (the
// element would get other bytes); a stored name that holds one is shown, and Save refuses it.
class TypingLimit final : public QValidator {
public:
    // Takes over the limit the field was built with.
    TypingLimit(QLineEdit* field, bool nameCharactersOnly)
        : QValidator(field), m_field(field), m_limit(field->maxLength()),
          m_nameCharactersOnly(nameCharactersOnly) {
        remember();
        field->setMaxLength(32767); // Qt's default: no cut
        connect(field, &QLineEdit::textChanged, this, &TypingLimit::remember);
        field->setValidator(this);
    }

    // An edit while the field has the focus may not lengthen the text past the limit, nor add a
    // character the field does not take; a text the program set can still be shortened.
    State validate(QString& input, int&) const override {
        if (!m_field->hasFocus()) {
            return Acceptable;
        }
        const bool grows = input.size() > m_limit && input.size() > m_length;
        const bool strange = m_nameCharactersOnly && strangeCharacters(input) > m_strange;
        return grows || strange ? Invalid : Acceptable;
    }

private:
    static qsizetype strangeCharacters(const QString& text) {
        const std::u32string characters = text.toStdU32String();
        return std::count_if(characters.begin(), characters.end(),
                             [](char32_t c) { return !isNameCharacter(c); });
    }

    void remember() {
        m_length = m_field->text().size();
        m_strange = m_nameCharactersOnly ? strangeCharacters(m_field->text()) : 0;
    }

    QLineEdit* m_field;
    qsizetype m_limit;
    bool m_nameCharactersOnly;
    qsizetype m_length = 0;  // the length before the edit being validated
    qsizetype m_strange = 0; // characters the name may not hold, before the edit
};

} // namespace

AddressFields::AddressFields(EditorControls& controls) : m_controls(controls) {
    EditorControls& c = controls;
    for (QLineEdit* field : {c.txtElementName, c.txtElementIP, c.txtElementMask, c.txtElementGW,
                             c.txtRemoteIP, c.txtVLAN_OM, c.txtVLAN_Audio}) {
        field->installEventFilter(this);
        new TypingLimit(field, field == c.txtElementName);
    }
    for (QLineEdit* field : {c.txtElementIP, c.txtElementMask, c.txtElementGW, c.txtRemoteIP}) {
        connect(field, &QLineEdit::textChanged, this, [this, field] { colourAddress(field); });
    }
}

bool AddressFields::eventFilter(QObject* watched, QEvent* event) {
    auto* field = qobject_cast<QLineEdit*>(watched);
    if (!field) {
        return false;
    }
    if (event->type() == QEvent::FocusIn && isFieldFocusChange(event)) {
        selectWhole(field);
        // A mouse click places the caret after the focus arrives; select again once it has.
        QTimer::singleShot(0, field, [field] {
            if (field->hasFocus()) {
                selectWhole(field);
            }
        });
    } else if (event->type() == QEvent::FocusOut && isFieldFocusChange(event) &&
               field == m_controls.txtElementName) {
        const QString upper = upperCaseName(field->text());
        if (upper != field->text()) {
            field->setText(upper);
        }
    }
    return false;
}

void AddressFields::colourAddress(QLineEdit* field) {
    const QString text = field->text();
    const bool valid = text.isEmpty() || isAddressText(text);
    const QPalette normal = QApplication::palette(field);
    QPalette palette = field->palette();
    for (const QPalette::ColorGroup group :
         {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base,
                         valid ? normal.color(group, QPalette::Base) : kInvalidAddress);
    }
    field->setPalette(palette);
}

} // namespace kestrova
