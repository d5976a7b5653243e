/*
 * Words the event log's lines about configuration changes, replies and history faults. Lists of
 * changes all pass through changesText; those of a stored record first go through shownChange,
 * which brings keys and names into the form that changesText expects. Values and the setting names
 * cut from messages are taken as one byte per character and converted to UTF-8, while keys are
 * used as they are.
 */
#include "protocol/core/event_texts.h"

#include <cctype>
#include <cstdint>
#include <utility>

namespace kestrova {

namespace {

// The element's 8-bit text (one byte per character) in UTF-8.
std::string utf8OfEightBit(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            // A byte from 0x80 up becomes two: 0xE9 gives 0xC3 and 0xA9. Text that is already
            // UTF-8 must not be passed in, as it would be encoded twice.
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return out;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& part : parts) {
        // The separator depends on the text so far, not on the position, so empty parts at the
        // front leave no comma: "" and "role" give "role".
        if (!out.empty()) {
            out += ", ";
        }
        out += part;
    }
    return out;
}

} // namespace

std::string changesText(const std::vector<FieldChange>& changes) {
    if (changes.empty()) {
        return "no setting changed";
    }
    // The name is quoted: it may hold blanks and commas.
    std::vector<std::string> parts;
    for (const FieldChange& change : changes) {
        // Only the lower-case key gets quotes. Changes with upper-case keys have to go through
        // shownChange first.
        const std::string_view quote = change.key == "name" ? "\"" : "";
        std::string part = change.key;
        part += ' ';
        part += quote;
        part += utf8OfEightBit(change.before);
        part += quote;
        part += " \u2192 ";
        part += quote;
        part += utf8OfEightBit(change.after);
        part += quote;
        parts.push_back(std::move(part));
    }
    return joined(parts);
}

std::string configSentText(const ConfigView& stored, const ConfigView& sent, ConfigForm form) {
    return "Configuration sent: " + changesText(configChanges(stored, sent, form));
}

std::string configOutcomeText(const ReplyConfirmation& outcome) {
    // The mismatch flag alone decides between the two texts; the steps are read only for a
    // refusal.
    if (!outcome.mismatch) {
        return std::string(kConfigConfirmedEvent);
    }
    std::vector<std::string> fields;
    for (const ReplyStep& step : outcome.steps) {
        if (!step.mismatch.empty()) {
            // The message names the setting between quotes.
            const std::size_t open = step.mismatch.find('\'');
            // A message holding 'Element IP' yields Element IP. Without a closing quote the name
            // runs to the end of the message, and without an opening one it is empty. The second
            // search is skipped in that last case because npos + 1 wraps to 0.
            const std::size_t close =
                open == std::string::npos ? open : step.mismatch.find('\'', open + 1);
            fields.push_back(open == std::string::npos
                                 ? std::string()
                                 : utf8OfEightBit(step.mismatch.substr(
                                       open + 1, close == std::string::npos ? std::string::npos
                                                                            : close - open - 1)));
        }
    }
    // An unknown role is a fault of the whole outcome and not of one step, so it is added after
    // the names taken from the steps.
    if (outcome.role == Role::Unknown) {
        fields.emplace_back("role");
    }
    return "Configuration refused: " + joined(fields);
}

FieldChange shownChange(const FieldChange& change) {
    FieldChange shown = change;
    // Lowering the key comes first, since the test for "name" below would miss "NAME".
    for (char& c : shown.key) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    if (shown.key == "name") { // stored padded to 16 characters
        for (std::string* value : {&shown.before, &shown.after}) {
            // For "STUDIO" and ten blanks the last other character is at 5, so erasing starts at
            // 6. For a value of blanks only, npos + 1 wraps to 0 and the whole value goes.
            value->erase(value->find_last_not_of(' ') + 1);
        }
    }
    return shown;
}

std::string storedChangesText(const std::vector<FieldChange>& changes) {
    std::vector<FieldChange> shown;
    shown.reserve(changes.size());
    for (const FieldChange& change : changes) {
        shown.push_back(shownChange(change));
    }
    return changesText(shown);
}

std::string outsideChangeText(const std::vector<FieldChange>& changes) {
    return "Changed outside the program: " + storedChangesText(changes);
}

std::string historyFaultText(const std::string& fault) {
    return "Configuration history not written: " + fault;
}

} // namespace kestrova
