/*
 * Writes the outcomes of operations to the platform's event log, skipping the log when the
 * platform has none; the version and history functions word their lines and pass them to the
 * logEvent overloads.
 */
#include "protocol/event_record.h"

#include "platform/event_log.h"
#include "platform/platform.h"
#include "protocol/core/event_texts.h"
#include "protocol/core/stored_config.h"
#include "session/event_element.h"
#include "session/platform_store.h"

#include <cstdio>

namespace kestrova {

void logEvent(const Platform& platform, const std::string& section, const QString& what) {
    // Tested before the store is consulted, so without a log no element is looked up.
    if (!platform.eventLog) {
        return;
    }
    logEvent(platform, storedEventElement(platformStore(platform), section), what);
}

void logEvent(const Platform& platform, const EventElement& element, const QString& what) {
    if (platform.eventLog) {
        platform.eventLog->record(element, what);
    }
}

void logEvent(const Platform& platform, const QString& what) {
    if (platform.eventLog) {
        platform.eventLog->record({}, what);
    }
}

void logVersionOutcome(const Platform& platform, const EventElement& element,
                       const VersionOutcome& outcome) {
    if (!outcome.outside.empty()) {
        logEvent(platform, element, eventText(outsideChangeText(outcome.outside)));
    }
    // Independent of the test above: one outcome can produce both lines, the outside change first.
    if (outcome.fault) {
        logHistoryFault(platform, *outcome.fault);
    }
}

void logHistoryFault(const Platform& platform, const std::string& fault) {
    const std::string text = historyFaultText(fault);
    logEvent(platform, eventText(text));
    // Reaches stderr even when there is no event log.
    std::fprintf(stderr, "kestrova-nms: %s\n", text.c_str());
}

QString configSentText(const Platform& platform, const std::string& section, const ConfigView& sent,
                       ConfigForm form, int bufferMaximum) {
    // Read at the moment of the call, so call this before the sent settings are stored, or the
    // differences are gone. A decoder's stored buffer is compared after clamping: 30 counts as 22
    // when that is the maximum.
    const ConfigView stored =
        readStoredConfig(platformStore(platform).record(section), bufferMaximum).view;
    return QString::fromStdString(kestrova::configSentText(stored, sent, form));
}

} // namespace kestrova
