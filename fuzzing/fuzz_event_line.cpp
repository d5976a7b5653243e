// Event log lines: any bytes in any field give one line without a line break of any kind, read
// back as given; any text given to the parser is refused or read without a fault.

#include "fuzz_check.h"

#include "platform/core/event_line.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace kestrova;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    (void)parseEventLine(input);

    // The input cut at its first four 0xFF bytes gives the five fields.
    EventLine line;
    std::string* fields[] = {&line.time, &line.name, &line.mac, &line.address, &line.what};
    std::size_t field = 0;
    for (const char c : input) {
        if (static_cast<std::uint8_t>(c) == 0xFF && field < 4) {
            ++field;
        } else {
            *fields[field] += c;
        }
    }
    const std::string text = formatEventLine(line);
    FUZZ_CHECK(text.find_first_of(std::string("\n\r\v\f\0", 5)) == std::string::npos);
    FUZZ_CHECK(text.find("\xC2\x85") == std::string::npos);
    FUZZ_CHECK(text.find("\xE2\x80\xA8") == std::string::npos);
    FUZZ_CHECK(text.find("\xE2\x80\xA9") == std::string::npos);
    FUZZ_CHECK(parseEventLine(text) == line);
    return 0;
}
