#pragma once

#include "protocol/core/config_changes.h"
#include "protocol/core/reply_confirmation.h"

#include <QString>

#include <string>
#include <vector>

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

// "name "STUDIO" → "TX SITE", buf 10 → 12", or "no setting changed".
QString changesText(const std::vector<FieldChange>& changes);
// "Configuration sent: " and the settings of `sent` that differ from what section `section`
// stores.
QString configSentText(const Platform& platform, const std::string& section, const ConfigView& sent,
                       ConfigForm form, int bufferMaximum);
// The settings a reply did not confirm, as its messages name them ("Element IP, role").
QString refusedFields(const ReplyConfirmation& outcome);

} // namespace kestrova
