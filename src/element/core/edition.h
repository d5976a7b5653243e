#pragma once

#include <string>

namespace kestrova {

enum class Edition { Standard, Gps, LowLatency };

// The whole command line decides: "GPS" or "LL" in any letter case, nothing more.
Edition editionFromCommandLine(const std::string& commandLine);
std::string mainCaption(Edition edition, int major, int minor, int revision);
int bufferMaximum(Edition edition);

} // namespace kestrova
