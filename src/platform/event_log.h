#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace kestrova {

// The element a log line is about; any part may be empty.
struct EventElement {
    QString name, mac, address;
};

// The record of operations and their outcomes (events.log). Recording never blocks and never
// fails the operation: a log that cannot be written loses lines, not the operation.
class EventLog : public QObject {
    Q_OBJECT
public:
    ~EventLog() override = default;
    virtual void record(const EventElement& element, const QString& what) = 0;
    // The lines so far, oldest first, as written (see the line format of the core).
    virtual QStringList history() = 0;
    // Where the lines go, and why they do not when writing failed (empty while it works).
    virtual QString location() const = 0;
    virtual QString failure() const = 0;
    // Everything recorded is handed to the file now (before the program ends).
    virtual void flush() = 0;

Q_SIGNALS:
    // Each line as it is recorded, in the line format.
    void lineRecorded(const QString& line);
    // Writing failed (once per failure, not per line) or works again (`reason` empty).
    void writingChanged(const QString& reason);
};

} // namespace kestrova
