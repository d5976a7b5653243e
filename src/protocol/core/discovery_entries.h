#pragma once

#include "protocol/core/feedback_record.h"

#include <string>
#include <utility>
#include <vector>

namespace kestrova {

// The keys an answer to the paging request stores for its element, in the order they are
// written, with the values as reported (no clamping).
std::vector<std::pair<std::string, std::string>> discoveryEntries(const FeedbackRecord& record);

} // namespace kestrova
