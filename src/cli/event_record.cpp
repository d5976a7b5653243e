/*
 * Writes the command line's events to the log. Both logEvent forms and logHistoryFault end in one
 * helper that opens the log, adds the command-line mark, writes and flushes, so a writer lives for
 * a single line. logVersionOutcome builds on them: an outside change goes first, then a fault, and
 * one outcome may carry both.
 */
#include "cli/event_record.h"

#include "cli/cli_common.h"
#include "protocol/core/event_texts.h"
#include "session/core/record_history.h"

#include "platform/core/event_line.h"
#include "platform/file_event_log.h"
#include "session/event_element.h"

namespace kestrova::cli {

namespace {

void record(const EventElement& about, std::string_view what) {
    FileEventLog log(defaultEventLogFolder());
    std::string marked(kCommandLineMark);
    marked += what;
    log.record(about, QString::fromStdString(marked));
    log.flush();
}

} // namespace

void logEvent(const ElementStore& store, const StoredElement& element, std::string_view what) {
    // A stored element is described from its section in the store; otherwise only the address can
    // be given and the first two fields stay empty.
    record(element.stored() ? storedEventElement(store, element.section)
                            : EventElement{{}, {}, element.value(QStringLiteral("ip"))},
           what);
}

void logEvent(const ElementStore& store, const std::string& section, std::string_view what) {
    record(storedEventElement(store, section), what);
}

void logVersionOutcome(const ElementStore& store, const std::string& section,
                       const VersionOutcome& outcome) {
    if (!outcome.outside.empty()) {
        logEvent(store, section, outsideChangeText(outcome.outside));
    }
    if (outcome.fault) {
        logHistoryFault(*outcome.fault);
    }
}

void logHistoryFault(const std::string& fault) {
    const std::string text = historyFaultText(fault);
    record({}, text);
    reportError(QString::fromStdString(text));
}

} // namespace kestrova::cli
