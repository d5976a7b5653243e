#include "editor/stored_at.h"

#include "editor/caption_line.h"
#include "editor/core/stored_age.h"
#include "editor/editor_controls.h"
#include "session/session.h"

#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPalette>
#include <QTimer>

#include <chrono>

namespace kestrova {

namespace {
// An age shown in minutes at the finest needs no faster tick.
constexpr std::chrono::seconds kTick{30};
} // namespace

StoredAt::StoredAt(EditorControls& controls, const Session& session, QObject* parent)
    : QObject(parent), m_controls(controls), m_session(session), m_clock([] {
          return std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
              .count();
      }) {
    m_label = new QLabel(controls.frmProperties);
    m_label->setObjectName(QStringLiteral("lblStoredAt"));
    m_label->setToolTip(QStringLiteral("The form shows the element as the database stored it, "
                                       "not as it is now"));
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
        std::vector<RecordVersion> versions = history->versions(m_session.selectedSection());
        if (!history->fault()) {
            // Only the newest is shown: the rest is not kept.
            if (versions.size() > 1) {
                versions.resize(1);
            }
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
    m_label->setText(text);
    m_label->setVisible(!text.isEmpty());
    if (text.isEmpty()) {
        m_tick->stop();
    } else if (!m_tick->isActive()) {
        m_tick->start();
    }
    place();
}

bool StoredAt::eventFilter(QObject* watched, QEvent* event) {
    if (movesCaption(event)) {
        place();
    }
    return QObject::eventFilter(watched, event);
}

// After the caption with a space between, level with it.
void StoredAt::place() {
    const QRect caption = captionRect(m_controls.frmProperties);
    const QSize size = m_label->sizeHint();
    const int space = m_label->fontMetrics().horizontalAdvance(QStringLiteral("  "));
    m_label->setGeometry(caption.right() + space, caption.top(), size.width(),
                         std::max(size.height(), caption.height()));
}

} // namespace kestrova
