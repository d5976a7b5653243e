#pragma once

#include "protocol/core/config_command.h"
#include "session/core/record_history.h"

#include <QString>

#include <string>
#include <string_view>

namespace kestrova {

struct EventElement;
struct Platform;

// One line in the event log about the element of nms.ini section `section`: its name and
// address as stored now, its MAC from the section's name. Each call site is one line, at the
// operation's outcome.
void logEvent(const Platform& platform, const std::string& section, const QString& what);
// One line about an element the caller already holds (no read of nms.ini).
void logEvent(const Platform& platform, const EventElement& element, const QString& what);
// One line about no particular element.
void logEvent(const Platform& platform, const QString& what);
// A text of the core's (UTF-8) as a line's `what`.
inline QString eventText(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// What the history made of a stored record: "Changed outside the program: …" about the element,
// and a history that could not be written as one line here and one on stderr.
void logVersionOutcome(const Platform& platform, const EventElement& element,
                       const VersionOutcome& outcome);
// A history fault alone (the database could not be kept before a discovery).
void logHistoryFault(const Platform& platform, const std::string& fault);

// "Configuration sent: " and the settings of `sent` that differ from what section `section`
// stores.
QString configSentText(const Platform& platform, const std::string& section, const ConfigView& sent,
                       ConfigForm form, int bufferMaximum);

} // namespace kestrova
