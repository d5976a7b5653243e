#pragma once

#include "platform/message_boxes.h"
#include "platform/program_exit.h"

namespace kestrova {

class EventLog;
struct Platform;

// Every error box's text goes into the event log as the box opens.
class LoggedMessageBoxes final : public MessageBoxes {
public:
    LoggedMessageBoxes(MessageBoxes& inner, EventLog& log) : m_inner(inner), m_log(log) {}
    BoxAnswer show(QWidget* parent, BoxIcon icon, BoxButtons buttons, const QString& title,
                   const QString& text) override;

private:
    MessageBoxes& m_inner;
    EventLog& m_log;
};

// The end of the program is logged and the log handed to the file before the program ends.
class LoggedProgramExit final : public ProgramExit {
public:
    LoggedProgramExit(ProgramExit& inner, EventLog& log) : m_inner(inner), m_log(log) {}
    void terminate(int exitCode) override;
    bool terminated() const override { return m_inner.terminated(); }

private:
    ProgramExit& m_inner;
    EventLog& m_log;
};

// Puts the log and both decorators into a platform; owns the decorators.
class EventLogDecorators {
public:
    EventLogDecorators(Platform& platform, EventLog& log);
    EventLogDecorators(const EventLogDecorators&) = delete;
    EventLogDecorators& operator=(const EventLogDecorators&) = delete;

private:
    LoggedMessageBoxes m_boxes;
    LoggedProgramExit m_exit;
};

} // namespace kestrova
