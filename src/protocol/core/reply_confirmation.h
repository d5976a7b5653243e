#pragma once

#include "element/core/element_role.h"
#include "protocol/core/config_command.h"
#include "protocol/core/feedback_record.h"
#include "session/core/element_store.h"
#include "session/core/record_history.h"

#include <string>
#include <vector>

namespace kestrova {

// The ranges of the view's controls that the reported decoder settings are held to.
struct ControlRanges {
    int attenuationMinimum = 14;
    int bufferMaximum = 22; // by edition
    int thresholdMinimum = 1, thresholdMaximum = 154;
    int timeoutMinimum = 1, timeoutMaximum = 220;
};

// One step of the reply to a configuration command, in the order the window takes them: either
// a key written with its value, or a confirmation that failed with its message (the text before
// "\rFeedback is corrupted.").
struct ReplyStep {
    std::string key;
    std::string value;
    std::string mismatch;
};

struct ReplyConfirmation {
    std::vector<ReplyStep> steps;
    bool mismatch = false;     // no success message
    Role role = Role::Unknown; // as the reply reports it
};

// Confirms each sent setting against the element's reply and says what is stored: the edited
// settings only where the element reports them back, the rest as reported. The reported decoder
// settings in the record are brought into the controls' ranges, as the controls would hold them.
ReplyConfirmation confirmReply(FeedbackRecord& reply, const ConfigView& sent,
                               const ControlRanges& ranges);

struct StoredReply {
    // The element's record already holds as many keys as allowed: nothing was confirmed or
    // stored.
    bool refused = false;
    ReplyConfirmation confirmation;
    // The confirmed keys were written (false when the file could not be written).
    bool written = false;
    // What the history made of the record as now stored.
    VersionOutcome version;
};

// The operation the window's reply mode and "kestrova-cli set" share once the reply is known to
// come from the element: the reply confirmed against what was sent, every key the confirmation
// stores written into the element's record in one rewrite, and the database flushed to the
// disk before anything reports it saved; the record as stored then recorded in the store's
// history, when it keeps one, as a version of `source` ("save" for the window's Save). The caller
// reports the mismatches of the steps.
StoredReply confirmAndStoreReply(const ElementStore& store, const std::string& section,
                                 FeedbackRecord& reply, const ConfigView& sent,
                                 const ControlRanges& ranges, VersionSource source);

} // namespace kestrova
