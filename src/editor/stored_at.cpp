#include "editor/stored_at.h"

#include "editor/caption_line.h"
#include "editor/core/stored_age.h"
#include "editor/editor_controls.h"
#include "session/session.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QTimer>

#include <chrono>

namespace kestrova {

namespace {
// An age shown in minutes at the finest needs no faster tick.
constexpr std::chrono::seconds kTick{30};
constexpr const char* kToolTip =
    "The form shows the element as the database stored it, not as it is now";
} // namespace

StoredAt::StoredAt(EditorControls& controls, const Session& session, QObject* parent)
    : QObject(parent), m_controls(controls), m_session(session), m_clock([] {
          return std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
              .count();
      }) {
    m_label = new QLabel(controls.frmProperties);
    m_label->setObjectName(QStringLiteral("lblStoredAt"));
    m_label->setToolTip(QString::fromLatin1(kToolTip));
    m_label->setAutoFillBackground(true); // breaks the frame line as the caption does
    // Quieter than the caption: it describes the values, it is not one.
    m_label->setForegroundRole(QPalette::PlaceholderText);
    m_label->setVisible(false);
    controls.lblStoredAt = m_label;
    controls.frmProperties->installEventFilter(this);
    m_tick = new QTimer(this);
    m_tick->setInterval(kTick);
    connect(m_tick, &QTimer::timeout, this, &StoredAt::showAge);
}

void StoredAt::refresh() {
    m_newest.reset();
    const RecordHistory* history = m_history ? m_history() : nullptr;
    if (history != nullptr && m_session.hasSelection()) {
        // Only the newest is shown: one version read, however long the element's history.
        std::vector<RecordVersion> versions =
            history->newestVersions(m_session.selectedSection(), 1);
        if (!history->fault()) {
            m_newest = std::move(versions);
        }
    }
    showAge();
}

void StoredAt::showAge() {
    const RecordHistory* history = m_history ? m_history() : nullptr;
    QString text;
    if (!m_session.hasSelection()) {
        text.clear();
    } else if (history == nullptr) {
        text = QStringLiteral("Stored values: no history kept");
    } else if (!m_newest) {
        text = QStringLiteral("Stored values: history cannot be read");
    } else {
        text = QString::fromStdString(storedAtText(*m_newest, m_clock()));
    }
    m_text = text;
    m_label->setVisible(!text.isEmpty());
    if (text.isEmpty()) {
        m_tick->stop();
    } else if (!m_tick->isActive()) {
        m_tick->start();
    }
    place();
}

void StoredAt::keepClearOf(QWidget* sign) {
    m_rightSign = sign;
    sign->installEventFilter(this);
    place();
}

bool StoredAt::eventFilter(QObject* watched, QEvent* event) {
    const bool signMoved =
        watched == m_rightSign && (event->type() == QEvent::Show || event->type() == QEvent::Hide ||
                                   event->type() == QEvent::Move);
    if (signMoved || (watched == m_controls.frmProperties && movesCaption(event))) {
        place();
    }
    return QObject::eventFilter(watched, event);
}

// After the caption with a space between, level with it; cut short with "…" where the sign at
// the line's right end leaves less room (the whole text is then its tool tip).
void StoredAt::place() {
    const QGroupBox* frame = m_controls.frmProperties;
    const QRect caption = captionRect(frame);
    const QFontMetrics metrics = m_label->fontMetrics();
    const int space = metrics.horizontalAdvance(QStringLiteral("  "));
    const int left = caption.right() + space;
    const int right = m_rightSign != nullptr && !m_rightSign->isHidden()
                          ? m_rightSign->x() - space
                          : frame->width() - 2 * caption.left();
    const QString shown = metrics.elidedText(m_text, Qt::ElideRight, std::max(0, right - left));
    m_label->setText(shown);
    m_label->setToolTip(shown == m_text
                            ? QString::fromLatin1(kToolTip)
                            : m_text + QLatin1Char('\n') + QString::fromLatin1(kToolTip));
    const QSize size = m_label->sizeHint();
    m_label->setGeometry(left, caption.top(), size.width(),
                         std::max(size.height(), caption.height()));
}

} // namespace kestrova
