// Any bytes as the content of an INI file, parsed in memory: the listings and reads of one read
// must agree with each other, and the content as a rewrite gives it back must read the same.
// (fuzz_ini_file drives the same parser through the file and its writes, far more slowly.)

#include "fuzz_check.h"

#include "session/core/ini_document.h"
#include "session/core/ini_store.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace kestrova;

namespace {

constexpr std::size_t kMaxValue = 749;

std::size_t listingSize(const std::vector<std::string>& pieces) {
    std::size_t size = 1;
    for (const std::string& piece : pieces) {
        size += piece.size() + 1;
    }
    return size;
}

// Every section and key of `snapshot` reads the same in `other`; the values found are within
// the value buffer.
void checkSameReads(const IniSnapshot& snapshot, const IniSnapshot& other) {
    const std::vector<std::string> sections = snapshot.sections();
    const std::vector<std::string> all = snapshot.allSections();
    FUZZ_CHECK(listingSize(sections) <= 750);
    FUZZ_CHECK(other.sections() == sections);
    FUZZ_CHECK(other.allSections() == all);
    for (const std::string& section : all) {
        FUZZ_CHECK(!section.empty());
        const std::vector<std::string> keys = snapshot.keys(section);
        FUZZ_CHECK(other.keys(section) == keys);
        for (const std::string& key : keys) {
            // A missing key gives each of two defaults back; a found one the same text twice.
            const std::string first = snapshot.read(section, key, "\x01");
            const std::string second = snapshot.read(section, key, "\x02");
            FUZZ_CHECK(first == second || (first == "\x01" && second == "\x02"));
            FUZZ_CHECK(first.size() <= kMaxValue && first.find('\0') == std::string::npos);
            FUZZ_CHECK(other.read(section, key, "\x01") == first);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string content(reinterpret_cast<const char*>(data), size);
    const IniSnapshot snapshot = IniSnapshot::ofText(content);

    // The window's listing is the start of the full one (it ends at a header without a name,
    // which the full one leaves out), unless a NUL splits a name in it.
    const std::vector<std::string> sections = snapshot.sections();
    const std::vector<std::string> all = snapshot.allSections();
    if (content.find('\0') == std::string::npos) {
        FUZZ_CHECK(sections.size() <= all.size());
        for (std::size_t i = 0; i < sections.size(); ++i) {
            FUZZ_CHECK(sections[i] == all[i]);
        }
    }

    // A rewrite that changes nothing keeps every byte, only ending an unended last line.
    ini::Document document;
    document.loadText(content);
    const std::string rewritten = document.serialize();
    FUZZ_CHECK(rewritten.compare(0, content.size(), content) == 0);
    FUZZ_CHECK(rewritten.size() - content.size() <= 2);
    checkSameReads(snapshot, IniSnapshot::ofText(rewritten));
    return 0;
}
