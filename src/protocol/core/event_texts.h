#pragma once

#include "protocol/core/config_changes.h"
#include "protocol/core/reply_confirmation.h"

#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

// The event log's texts of the operations on an element, in UTF-8, for the window and
// kestrova-cli alike.

inline constexpr std::string_view kConfigConfirmedEvent = "Configuration confirmed";
inline constexpr std::string_view kConfigTimedOutEvent =
    "Configuration timed out: no reply within 3000 ms";
inline constexpr std::string_view kStatisticsResetEvent = "Statistics reset";

// "name "STUDIO" → "TX SITE", buf 10 → 12", or "no setting changed"; the values are 8-bit text.
std::string changesText(const std::vector<FieldChange>& changes);
// "Configuration sent: " and the settings of `sent` that differ from `stored`.
std::string configSentText(const ConfigView& stored, const ConfigView& sent, ConfigForm form);
// "Configuration confirmed", or "Configuration refused: " and the settings the reply did not
// confirm, as its messages name them ("Element IP, role").
std::string configOutcomeText(const ReplyConfirmation& outcome);

// A change of a stored record as the log and kestrova-cli show it: the key in lower case (nms.ini
// holds it in upper case), the name without its padding.
FieldChange shownChange(const FieldChange& change);
// changesText of the changes of a stored record, each as shownChange shows it.
std::string storedChangesText(const std::vector<FieldChange>& changes);
// "Changed outside the program: " and each changed field old → new, keys as the event log
// names them (lower case): a discovery answer that no version of this program explains.
std::string outsideChangeText(const std::vector<FieldChange>& changes);
// "Configuration history not written: " and why (the store was written all the same).
std::string historyFaultText(const std::string& fault);

} // namespace kestrova
