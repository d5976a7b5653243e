/*
 * Wraps a platform's message boxes and program exit so that they write to the event log before
 * passing the call on. The platform then points into the EventLogDecorators object, which must
 * outlive its use.
 */
#include "platform/event_log_decorators.h"

#include "platform/event_log.h"
#include "platform/platform.h"

namespace kestrova {

BoxAnswer LoggedMessageBoxes::show(QWidget* parent, BoxIcon icon, BoxButtons buttons,
                                   const QString& title, const QString& text) {
    if (icon == BoxIcon::Critical || icon == BoxIcon::Warning) {
        QString oneLine = text;
        oneLine.replace(QLatin1Char('\r'), QLatin1Char(' '));
        m_log.record({}, QStringLiteral("Error box \"%1\": %2").arg(title, oneLine));
    }
    return m_inner.show(parent, icon, buttons, title, text);
}

void LoggedProgramExit::terminate(int exitCode) {
    m_log.record({}, QStringLiteral("Program ends (exit code %1)").arg(exitCode));
    m_log.flush();
    m_inner.terminate(exitCode);
}

EventLogDecorators::EventLogDecorators(Platform& platform, EventLog& log)
    : m_boxes(*platform.messageBoxes, log), m_exit(*platform.programExit, log) {
    // The wrappers already hold references to the former services; only now may the pointers be
    // replaced, or each wrapper would call itself.
    platform.eventLog = &log;
    platform.messageBoxes = &m_boxes;
    platform.programExit = &m_exit;
}

} // namespace kestrova
