#include "editor/address_fields.h"

#include "editor/core/text_helpers.h"
#include "platform/eight_bit_text.h"
#include "shell/main_window.h"

#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QTimer>

#include <algorithm>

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

} // namespace

AddressFields::AddressFields(MainWindow& main) : m_main(main) {
    MainControls& c = m_main.controls();
    for (QLineEdit* field : {c.txtElementName, c.txtElementIP, c.txtElementMask, c.txtElementGW,
                             c.txtRemoteIP, c.txtVLAN_OM, c.txtVLAN_Audio}) {
        field->installEventFilter(this);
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
               field == m_main.controls().txtElementName) {
        const QString upper = field->text().toUpper();
        if (upper != field->text()) {
            field->setText(upper);
        }
    }
    return false;
}

void AddressFields::colourAddress(QLineEdit* field) {
    const QString text = field->text();
    const bool eightBit =
        std::all_of(text.begin(), text.end(), [](QChar ch) { return ch.unicode() <= 0xFF; });
    const bool valid = text.isEmpty() || (eightBit && Validate_IP(toEightBit(text)));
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
