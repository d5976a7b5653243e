#pragma once

#include <QObject>
#include <QPointer>

class QFocusFrame;
class QWidget;

namespace kestrova {

// Draws a ring in the highlight colour around the focused scroll bar, slider, check box or
// toolbar button: several styles draw no focus sign on these, or only after a Tab press, so a
// keyboard user could not tell where the keys go (the attenuation bar sends on every arrow key).
class FocusRing : public QObject {
    Q_OBJECT
public:
    explicit FocusRing(QObject* parent = nullptr);
    // The widget the ring is around now, if any.
    QWidget* ringedWidget() const;

private:
    void follow(QWidget* now);

    QPointer<QFocusFrame> m_frame; // lives in the focused widget's window, which may close
};

} // namespace kestrova
