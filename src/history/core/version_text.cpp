/*
 * Turns records and version marks into the text kept in git, and back again. recordFileText() and
 * recordFromFileText() are the pair for an element's file, versionMessage() and versionMarkOf()
 * the pair for a commit message. Both sides of the second pair share the trailer prefixes below,
 * so changing one makes the trailers of existing commits unreadable.
 */
#include "history/core/version_text.h"

#include <sstream>

namespace kestrova {
namespace {

constexpr char kElement[] = "Element: ";
constexpr char kSource[] = "Source: ";
constexpr char kUser[] = "User: ";
constexpr char kOutside[] = "Changed-Outside: yes";
constexpr char kLive[] = "Live-Setting: yes";
constexpr char kPrevious[] = "Previous-Version: ";
constexpr char kKept[] = "Kept-Database: yes";

bool startsWith(const std::string& text, const char* prefix, std::string* rest = nullptr) {
    const std::string head(prefix);
    if (text.compare(0, head.size(), head) != 0) {
        return false;
    }
    if (rest != nullptr) {
        *rest = text.substr(head.size());
    }
    return true;
}

std::string shown(const std::string& value) {
    return value.empty() ? std::string("(none)") : value;
}

} // namespace

std::string recordFileText(const std::string& section, const RecordEntries& record) {
    std::string text = "[" + section + "]\n";
    for (const auto& [key, value] : record) {
        text.append(key).append("=").append(value).append("\n");
    }
    return text;
}

RecordEntries recordFromFileText(const std::string& text) {
    RecordEntries record;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Split at the first equals sign, so "a=b=c" gives key "a" and value "b=c". A value may
        // contain the sign, a key may not.
        const std::size_t equals = line.find('=');
        if (line.starts_with('[') || equals == std::string::npos) {
            continue;
        }
        record.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
    return record;
}

std::string changeLine(const FieldChange& change) {
    return change.key + ": " + shown(change.before) + " \u2192 " + shown(change.after);
}

std::string versionMessage(const VersionMark& mark, const std::vector<FieldChange>& changes) {
    std::string message;
    if (mark.keptDatabase) {
        message = "nms.ini kept before a discovery emptied it\n\n";
    } else {
        message = mark.section + ": " + versionSourceText(mark.source);
        message += mark.changedOutside ? ", changed outside the program:" : ":";
        for (std::size_t i = 0; i < changes.size(); ++i) {
            message += (i == 0 ? " " : ", ") + changes[i].key;
        }
        message += "\n\n";
        for (const FieldChange& change : changes) {
            message += changeLine(change) + "\n";
        }
        // The blank line makes the trailers a paragraph of their own, which is how versionMarkOf()
        // tells them from the change lines.
        message += "\n";
    }
    // Written even when the section is empty, as for a kept database, because versionMarkOf()
    // rejects a message without this line.
    message += kElement + mark.section + "\n";
    message += std::string(kSource) + versionSourceText(mark.source) + "\n";
    message += kUser + mark.user + "\n";
    if (mark.changedOutside) {
        message += std::string(kOutside) + "\n";
    }
    if (mark.liveSetting) {
        message += std::string(kLive) + "\n";
    }
    if (mark.keptDatabase) {
        message += std::string(kKept) + "\n";
    }
    if (!mark.previous.empty()) {
        message += kPrevious + mark.previous + "\n";
    }
    return message;
}

std::optional<VersionMark> versionMarkOf(const std::string& message) {
    // The trailers are the last paragraph.
    std::string body = message;
    // Newlines at the end would otherwise pass for a paragraph break and leave no trailers after
    // it.
    while (!body.empty() && body.back() == '\n') {
        body.pop_back();
    }
    const std::size_t paragraph = body.rfind("\n\n");
    std::istringstream lines(paragraph == std::string::npos ? body : body.substr(paragraph + 2));
    VersionMark mark;
    bool hasElement = false;
    bool hasSource = false;
    std::string line;
    std::string rest;
    while (std::getline(lines, line)) {
        if (startsWith(line, kElement, &rest)) {
            mark.section = rest;
            hasElement = true;
        } else if (startsWith(line, kSource, &rest)) {
            // The fallback for an unknown source just fills the field; hasSource stays false and
            // the mark is rejected at the end.
            const std::optional<VersionSource> source = versionSourceFromText(rest);
            hasSource = source.has_value();
            mark.source = source.value_or(VersionSource::Discovery);
        } else if (startsWith(line, kUser, &rest)) {
            mark.user = rest;
        } else if (startsWith(line, kPrevious, &rest)) {
            mark.previous = rest;
        } else {
            // Joined with the earlier value, so a later line that is something else does not clear
            // a flag already found.
            mark.changedOutside = mark.changedOutside || line == kOutside;
            mark.liveSetting = mark.liveSetting || line == kLive;
            mark.keptDatabase = mark.keptDatabase || line == kKept;
        }
    }
    // Commits whose message lacks these trailers give no mark, and the callers go on without one.
    if (!hasElement || !hasSource) {
        return std::nullopt;
    }
    return mark;
}

} // namespace kestrova
