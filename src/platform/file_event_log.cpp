/*
 * Buffers event lines in memory and appends them to events.log in batches, rotating the file on
 * the way. record adds to m_pending and starts a timer; the timer, history or the destructor then
 * calls flush, which hands the batch to append. append returns how many bytes went out as whole
 * lines, and flush moves the rest to m_unwritten, from where history merges them back. m_failure
 * marks a run of failed writes: noteFailure sets it and the next complete batch clears it.
 */
#include "platform/file_event_log.h"

#include "platform/core/event_line.h"
#include "platform/core/event_time.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova {

namespace {

// Lines gathered for this long are appended together.
constexpr int kFlushDelayMs = 200;
// Unwritten lines kept for the window while the file cannot be written.
constexpr qsizetype kUnwrittenKept = 10000;

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString defaultEventLogFolder() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored, as XDG asks.
    if (state.isEmpty() || QDir::isRelativePath(state)) {
        state = QDir::homePath() + QStringLiteral("/.local/state");
    }
    return state + QStringLiteral("/Tarvolen/kestrova-nms");
}

FileEventLog::FileEventLog(const QString& folder, RotationPolicy policy)
    : m_folder(folder), m_path(folder + QStringLiteral("/events.log")), m_policy(policy) {
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(kFlushDelayMs);
    connect(&m_flushTimer, &QTimer::timeout, this, &FileEventLog::flush);
}

FileEventLog::~FileEventLog() {
    // Lines of the last 200 ms may still wait for the timer, which ends with this object.
    flush();
}

void FileEventLog::record(const EventElement& element, const QString& what) {
    const EventLine line{isoLocalTime(std::chrono::system_clock::now()), element.name.toStdString(),
                         element.mac.toStdString(), element.address.toStdString(),
                         what.toStdString()};
    const std::string text = formatEventLine(line);
    m_pending += text;
    m_pending += '\n';
    // A running timer is left alone: restarting it at each line would let a steady stream of
    // records put off the write without end.
    if (!m_flushTimer.isActive()) {
        m_flushTimer.start();
    }
    Q_EMIT lineRecorded(QString::fromStdString(text));
}

void FileEventLog::flush() {
    m_flushTimer.stop();
    if (m_pending.empty()) {
        return;
    }
    std::string lines;
    // The batch is taken out first, so a line recorded by a slot of writingChanged while append
    // runs goes into a buffer of its own.
    lines.swap(m_pending);
    const std::size_t written = append(lines);
    if (written == lines.size()) {
        if (!m_failure.isEmpty()) {
            // Cleared before the signal, so a slot that asks failure() sees the log working. The
            // line recorded here reads m_lost before the reset and waits for the next flush.
            m_failure.clear();
            Q_EMIT writingChanged(QString());
            record({}, QStringLiteral("Event log written again; %1 lines were lost").arg(m_lost));
            m_lost = 0;
        }
        return;
    }
    // Lost for the file; the window still shows them.
    for (const QString& line :
         QString::fromStdString(lines.substr(written)).split(QLatin1Char('\n'))) {
        // append stops at the start of a line, so these are whole lines. If "a\nb\n" fails at b,
        // it returns 2 and "b" is kept; the empty part after the last newline is skipped.
        if (!line.isEmpty()) {
            m_unwritten.append(line);
            ++m_lost;
        }
    }
    if (m_unwritten.size() > kUnwrittenKept) {
        // Of 10003 lines the three oldest go; m_lost still counts them.
        m_unwritten.remove(0, m_unwritten.size() - kUnwrittenKept);
    }
}

std::size_t FileEventLog::append(const std::string& lines) {
    if (!QDir().mkpath(m_folder)) {
        noteFailure(QStringLiteral("the folder %1 cannot be made").arg(m_folder));
        return 0;
    }
    const QByteArray path = QFile::encodeName(m_path);
    int fd = -1;
    std::size_t start = 0;
    while (start < lines.size()) {
        // record ends each line with a newline, so find succeeds. "ab\ncd\n" is taken as bytes 0
        // to 2, then 3 to 5.
        const std::size_t end = lines.find('\n', start) + 1;
        const std::size_t length = end - start;
        struct stat status {};
        if (fd >= 0 && ::fstat(fd, &status) == 0 &&
            rotateBefore(m_policy, static_cast<std::uint64_t>(status.st_size), length)) {
            ::close(fd);
            // An open descriptor follows its file through a rename, so the line needs a newly
            // opened one.
            fd = -1;
            rotate();
        }
        if (fd < 0) {
            fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
            if (fd < 0) {
                noteFailure(systemError(errno));
                return start;
            }
            if (::fstat(fd, &status) == 0 &&
                rotateBefore(m_policy, static_cast<std::uint64_t>(status.st_size), length)) {
                ::close(fd);
                fd = -1;
                rotate();
                // start has not moved, so the same line is tried again on the file opened next.
                continue;
            }
            // A line cut short by a full disk is ended, so the next one starts a line of its own.
            char last = '\n';
            if (status.st_size > 0 && ::pread(fd, &last, 1, status.st_size - 1) == 1 &&
                last != '\n' && ::write(fd, "\n", 1) != 1) {
                noteFailure(systemError(errno));
                ::close(fd);
                return start;
            }
        }
        const ssize_t written = ::write(fd, lines.data() + start, length);
        if (written != static_cast<ssize_t>(length)) {
            // A short write sets no errno, so a full disk is given as the reason.
            noteFailure(systemError(written < 0 ? errno : ENOSPC));
            ::close(fd);
            return start;
        }
        start = end;
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return start;
}

void FileEventLog::rotate() {
    for (const auto& [from, to] :
         rotationSteps(m_policy, QFile::encodeName(m_path).toStdString())) {
        // An empty target means deletion. The steps keep their given order, because a rename
        // replaces whatever already has the target's name.
        if (to.empty()) {
            ::unlink(from.c_str());
        } else {
            ::rename(from.c_str(), to.c_str());
        }
    }
}

void FileEventLog::noteFailure(const QString& reason) {
    // Later reasons in the same run of failures are dropped, which keeps the message and the
    // signal to one.
    if (!m_failure.isEmpty()) {
        return;
    }
    m_failure = reason;
    std::fprintf(stderr, "kestrova-nms: event log %s cannot be written (%s); lines are lost\n",
                 qPrintable(m_path), qPrintable(reason));
    Q_EMIT writingChanged(reason);
}

QStringList FileEventLog::history() {
    // Lines still in m_pending would be missing below; this puts them in the file or in
    // m_unwritten.
    flush();
    QStringList lines;
    QFile file(m_path);
    // Only a file of its own making, and no more than rotation lets it hold (with room for one
    // over-long line).
    if (QFileInfo(m_path).isFile() && file.open(QIODevice::ReadOnly)) {
        const auto most = static_cast<qint64>(m_policy.limitBytes) * 2;
        lines = QString::fromUtf8(file.read(most)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The lines that never reached the file go where their time puts them.
    QStringList merged;
    merged.reserve(lines.size() + m_unwritten.size());
    // std::merge expects both lists sorted by the text before the first tab. File times 1 and 3
    // with an unwritten 2 give 1, 2, 3; on equal times the file's line comes first.
    std::merge(lines.begin(), lines.end(), m_unwritten.begin(), m_unwritten.end(),
               std::back_inserter(merged), [](const QString& a, const QString& b) {
                   return a.section(QLatin1Char('\t'), 0, 0) < b.section(QLatin1Char('\t'), 0, 0);
               });
    return merged;
}

} // namespace kestrova
