/*
 * Moves one focus frame around the application as the focus changes, showing it only on chosen
 * kinds of widget. Each focus change reaches follow(), which detaches the frame or attaches it to
 * the new widget.
 */
#include "shell/focus_ring.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QCheckBox>
#include <QFocusFrame>
#include <QPainter>
#include <QToolButton>

namespace kestrova {

namespace {

class RingFrame final : public QFocusFrame {
public:
    using QFocusFrame::QFocusFrame;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QPen pen(palette().color(QPalette::Highlight));
        pen.setWidth(2);
        pen.setJoinStyle(Qt::MiterJoin);
        painter.setPen(pen);
        // The 2-pixel pen is centred on the outline, so a 1-pixel inset keeps the whole stroke
        // inside the frame instead of clipping its outer half.
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

bool wantsRing(const QWidget* widget) {
    return qobject_cast<const QAbstractSlider*>(widget) || qobject_cast<const QCheckBox*>(widget) ||
           qobject_cast<const QToolButton*>(widget);
}

} // namespace

FocusRing::FocusRing(QObject* parent) : QObject(parent) {
    // qApp must already exist when the ring is constructed.
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { follow(now); });
}

QWidget* FocusRing::ringedWidget() const {
    return m_frame && m_frame->isVisible() ? m_frame->widget() : nullptr;
}

void FocusRing::follow(QWidget* now) {
    if (!now || !wantsRing(now)) {
        // Let go of the old widget at once: it may be on its way out.
        if (m_frame) {
            m_frame->setWidget(nullptr);
        }
        return;
    }
    // The frame is created on first need, and again if it was deleted along with a window, which
    // leaves the QPointer null.
    if (!m_frame) {
        m_frame = new RingFrame(now);
    }
    m_frame->setWidget(now);
    m_frame->show();
}

} // namespace kestrova
