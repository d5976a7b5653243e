#pragma once

#include <QObject>

class QLineEdit;

namespace kestrova {

struct EditorControls;

// The free-text fields of the panel: the whole text is selected when a field takes the focus,
// the name turns upper case when it loses it, and the address fields show an invalid address in
// light red at every change of their text.
class AddressFields : public QObject {
    Q_OBJECT
public:
    explicit AddressFields(EditorControls& controls);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void colourAddress(QLineEdit* field);

    EditorControls& m_controls;
};

} // namespace kestrova
