#pragma once

#include <QObject>
#include <QStringList>

class QLabel;

namespace kestrova {

class ElementView;
struct EditorControls;

// A quiet sign on the properties frame's caption line while the form holds edits that differ
// from the element as it was loaded or last confirmed; gone after a confirmed save, a new
// selection or a clearing. The attenuation is left out: it is sent and stored as it moves.
class UnsavedEdits : public QObject {
    Q_OBJECT
public:
    UnsavedEdits(EditorControls& controls, ElementView& view, QObject* parent = nullptr);
    // The form as it is now is the element as stored (loaded, or confirmed by its reply).
    void takeBaseline();
    bool isShown() const { return m_shown; }
    // The sign itself, on the frame's caption line.
    QLabel* marker() const { return m_marker; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStringList formValues() const;
    void compare();
    void placeMarker();

    EditorControls& m_controls;
    QLabel* m_marker = nullptr;
    QStringList m_baseline;
    bool m_shown = false;
};

} // namespace kestrova
