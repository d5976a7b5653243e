#pragma once

#include "protocol/core/config_command.h"
#include "protocol/core/reply_confirmation.h"
#include "protocol/core/save_checks.h"

namespace kestrova {

struct FeedbackRecord;

// What the configuration command and the reply handling need from the properties form: the
// values as typed, and a place to show what the element reported.
class ElementForm {
public:
    virtual ~ElementForm() = default;
    // The form as the command carries it, read in one pass.
    virtual ConfigView readView() const = 0;
    // The form as the checks of "Save changes" read it (the parts the form holds).
    virtual SaveCheckInput checkInput() const = 0;
    // The ranges of the form's scroll bars, which the reported settings are brought into.
    virtual ControlRanges ranges() const = 0;
    // Shows the serial number, version and decoder settings the element reported.
    virtual void showReported(const FeedbackRecord& reply) = 0;
};

} // namespace kestrova
