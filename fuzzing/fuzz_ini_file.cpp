// Any bytes as an INI file: the listings, reads and counts must agree with each other, a write
// must read back and leave every other value as it was, a refused write must leave the file
// byte for byte, and a deleted key must be gone.

#include "fuzz_check.h"

#include "session/core/ini_store.h"

#include <dirent.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace kestrova;

namespace {

constexpr std::size_t kMaxValue = 749;

std::string g_folder;
std::string g_path;

void removeFolder() {
    std::remove(g_path.c_str());
    rmdir(g_folder.c_str());
}

// One private folder per process, so parallel runs do not share a file.
const std::string& iniPath() {
    if (g_path.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kestrova-fuzz-XXXXXX";
        FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
        g_folder = pattern;
        g_path = g_folder + "/nms.ini";
        std::atexit(removeFolder);
    }
    return g_path;
}

void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    FUZZ_CHECK(f != nullptr);
    FUZZ_CHECK(size == 0 || std::fwrite(data, 1, size, f) == size);
    FUZZ_CHECK(std::fclose(f) == 0);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A rewrite goes through a temporary file that must never be left behind.
void checkFolderHoldsOnlyTheFile() {
    DIR* dir = opendir(g_folder.c_str());
    FUZZ_CHECK(dir != nullptr);
    int others = 0;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != ".." && name != "nms.ini") {
            std::fprintf(stderr, "left behind: %s\n", name.c_str());
            ++others;
        }
    }
    closedir(dir);
    FUZZ_CHECK(others == 0);
}

struct Entry {
    std::string section;
    std::string key;
    std::optional<std::string> value; // nothing when no lookup finds it
};

// The stored value, or nothing: a missing key gives back each of two different defaults. (A
// single marker default could be stored in the file itself.)
std::optional<std::string> lookup(const std::string& section, const std::string& key,
                                  const std::string& path) {
    std::string first = ReadFromINI(section, key, path, "\x01");
    std::string second = ReadFromINI(section, key, path, "\x02");
    if (first != second) {
        FUZZ_CHECK(first == "\x01" && second == "\x02");
        return std::nullopt;
    }
    return first;
}

// Text of the input mapped into what a key or value may hold, so a write is never refused.
std::string derivedText(const std::uint8_t* data, std::size_t size, std::size_t from,
                        std::size_t count, bool keyChars) {
    static constexpr char kKeyChars[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_ .-";
    std::string text;
    for (std::size_t i = from; i < size && text.size() < count; ++i) {
        const char c = static_cast<char>(data[i]);
        if (keyChars) {
            text += kKeyChars[data[i] % (sizeof kKeyChars - 1)];
        } else {
            text += (c == '\r' || c == '\n' || c == '\0') ? '_' : c;
        }
    }
    return text;
}

std::string swapCase(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

bool sameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && swapCase(std::string(1, a[i]))[0] != b[i]) {
            return false;
        }
    }
    return true;
}

std::size_t listingSize(const std::vector<std::string>& names) {
    std::size_t size = 1;
    for (const std::string& name : names) {
        size += name.size() + 1;
    }
    return size;
}

std::vector<Entry> readEverything(const std::string& path) {
    std::vector<std::string> sections;
    LoadIniSectionsLB(sections, path);
    const std::vector<std::string> array = LoadIniSectionsArray(path);
    // Each listing fits its buffer (a NUL after each name and one more at the end), and the
    // 750-character listing is the first part of the 1024-character one.
    FUZZ_CHECK(listingSize(sections) <= 750 && listingSize(array) <= 1024);
    FUZZ_CHECK(sections.size() <= array.size());
    for (std::size_t i = 0; i < sections.size(); ++i) {
        FUZZ_CHECK(sections[i] == array[i]);
    }

    std::vector<Entry> entries;
    for (const std::string& section : sections) {
        FUZZ_CHECK(!section.empty());
        std::vector<std::string> keys{"already here"};
        LoadIniSectionKeysLB(section, keys, path);
        FUZZ_CHECK(keys.front() == "already here"); // appended, never cleared
        const std::int16_t count = GetSectionKeyCount(section, path);
        FUZZ_CHECK(count >= 0 && static_cast<std::size_t>(count) == keys.size() - 1);
        if (count > 0) {
            FUZZ_CHECK(CheckIfIniSectionExists(section, path));
        }
        for (std::size_t k = 1; k < keys.size(); ++k) {
            const std::string& key = keys[k];
            const std::optional<std::string> value = lookup(section, key, path);
            if (value) {
                FUZZ_CHECK(value->size() <= kMaxValue);
                FUZZ_CHECK(value->find('\0') == std::string::npos);
            }
            FUZZ_CHECK(CheckIfIniKeyExists(section, key, path) == value.has_value());
            GetLongFromINI(section, key, path, -1);
            entries.push_back({section, key, value});
        }
    }
    return entries;
}

void checkUnchanged(const std::vector<Entry>& entries, const std::string& path,
                    const std::string& section, const std::string& key) {
    for (const Entry& e : entries) {
        if (sameNoCase(e.section, section) && sameNoCase(e.key, key)) {
            continue;
        }
        const std::optional<std::string> now = lookup(e.section, e.key, path);
        if (now != e.value) {
            std::fprintf(stderr, "[%s] %s changed\n", e.section.c_str(), e.key.c_str());
        }
        FUZZ_CHECK(now == e.value);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = iniPath();
    writeFile(path, data, size);
    const std::vector<Entry> entries = readEverything(path);

    // Write into a section the file already has (chosen by the input) or into a new one.
    std::vector<std::string> sections;
    LoadIniSectionsLB(sections, path);
    const std::uint8_t pick = size > 0 ? data[0] : 0;
    const std::string section =
        sections.empty() || pick % 4 == 0 ? "FUZZ" : sections[pick % sections.size()];
    // Inner blanks are part of a key; blanks around it are not, so the key ends in a letter.
    const std::string key = "k" + derivedText(data, size, 1, 8, true) + "z";
    const std::string value = derivedText(data, size, 9, 40, false);

    const std::string before = readFile(path);
    const bool written = WriteToINI(section, key, value, path);
    if (!written) {
        FUZZ_CHECK(readFile(path) == before);
        checkFolderHoldsOnlyTheFile();
        return 0;
    }
    checkFolderHoldsOnlyTheFile();
    // Keys are stored in upper case and looked up without regard to case.
    FUZZ_CHECK(lookup(section, swapCase(key), path) == value);
    FUZZ_CHECK(lookup(swapCase(section), key, path) == value);
    FUZZ_CHECK(CheckIfIniKeyExists(section, key, path));
    checkUnchanged(entries, path, section, key);
    readEverything(path);

    FUZZ_CHECK(DeleteIniKey(section, key, path));
    checkFolderHoldsOnlyTheFile();
    FUZZ_CHECK(!CheckIfIniKeyExists(section, key, path));
    FUZZ_CHECK(!lookup(section, key, path));
    checkUnchanged(entries, path, section, key);
    return 0;
}
