#pragma once

#include "platform/core/log_rotation.h"
#include "platform/event_log.h"

#include <QStringList>
#include <QTimer>

#include <string>

namespace kestrova {

// The per-user folder of events.log: $XDG_STATE_HOME/Tarvolen/kestrova-nms, by default
// ~/.local/state/Tarvolen/kestrova-nms.
QString defaultEventLogFolder();

// events.log in a folder, rotated by the policy. Lines are buffered and appended from the event
// loop a moment later, so an operation never waits for the disk; a failed append drops the
// buffered lines, says so once (stderr, writingChanged, one line in the window's history) and is
// tried again with the next lines.
class FileEventLog final : public EventLog {
    Q_OBJECT
public:
    explicit FileEventLog(const QString& folder, RotationPolicy policy = {});
    ~FileEventLog() override;

    void record(const EventElement& element, const QString& what) override;
    QStringList history() override;
    QString location() const override { return m_path; }
    QString failure() const override { return m_failure; }
    void flush() override;

private:
    // The bytes of `lines` appended (all of them, or up to the first line that failed).
    std::size_t append(const std::string& lines);
    void rotate();
    void noteFailure(const QString& reason);

    QString m_folder;
    QString m_path;
    RotationPolicy m_policy;
    std::string m_pending;
    QStringList m_unwritten; // lines of this run that never reached the file, for the window
    QString m_failure;
    qint64 m_lost = 0;
    QTimer m_flushTimer;
};

} // namespace kestrova
