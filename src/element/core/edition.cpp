/*
 * Picks the edition from the command line and derives from it the main window's caption and the
 * largest buffer step.
 */
#include "element/core/edition.h"

#include <algorithm>
#include <cctype>

namespace kestrova {

// The text is compared whole and untrimmed: "gps" gives Gps, but " gps" or "GPS LL" falls through
// to Standard.
Edition editionFromCommandLine(const std::string& commandLine) {
    std::string upper = commandLine;
    // toupper is undefined for negative values other than EOF, hence the unsigned char parameter.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (upper == "GPS") {
        return Edition::Gps;
    }
    if (upper == "LL") {
        return Edition::LowLatency;
    }
    return Edition::Standard;
}

std::string mainCaption(Edition edition, int major, int minor, int revision) {
    std::string caption = "Kestrova NMS v." + std::to_string(major) + "." + std::to_string(minor) +
                          "." + std::to_string(revision);
    switch (edition) {
    case Edition::Gps:
        return caption + " [GPSDO version] - Tarvolen Broadcast";
    case Edition::LowLatency:
        return caption + " [Low Latency Option] - Tarvolen Broadcast";
    case Edition::Standard:
        // Standard leaves the switch for the shared return below; with no default label, the
        // compiler can warn about an edition added later.
        break;
    }
    return caption + " - Tarvolen Broadcast";
}

int bufferMaximum(Edition edition) {
    switch (edition) {
    case Edition::Gps:
        return 23;
    case Edition::LowLatency:
        return 44;
    case Edition::Standard:
        break;
    }
    return 22;
}

} // namespace kestrova
