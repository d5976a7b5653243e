#pragma once

#include "session/core/record_history.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QWidget;
class QTimer;

namespace kestrova {

class Session;
struct EditorControls;

// lblStoredAt, beside the properties frame's caption: where the stored values the form shows
// come from and how old they are, from the newest version of the element's record. The form
// shows nms.ini, not the element: a name read years ago looks as live as one read now.
class StoredAt : public QObject {
    Q_OBJECT
public:
    using HistoryLookup = std::function<const RecordHistory*()>;
    using Clock = std::function<std::int64_t()>; // seconds since the epoch

    StoredAt(EditorControls& controls, const Session& session, QObject* parent = nullptr);
    void setHistory(HistoryLookup history) { m_history = std::move(history); }
    void setClock(Clock clock) { m_clock = std::move(clock); }
    // Reads the selected element's newest version again.
    void refresh();
    // The sign at the right end of the caption line: the text stops short of it.
    void keepClearOf(QWidget* sign);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The age goes on while the form shows the element.
    void showAge();
    void place();

    EditorControls& m_controls;
    const Session& m_session;
    HistoryLookup m_history;
    Clock m_clock;
    QLabel* m_label = nullptr;
    QString m_text; // the whole text, before any cut
    QWidget* m_rightSign = nullptr;
    QTimer* m_tick = nullptr;
    // The selected element's versions, newest first, when the history could be read.
    std::optional<std::vector<RecordVersion>> m_newest;
};

} // namespace kestrova
