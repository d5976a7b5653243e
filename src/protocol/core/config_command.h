#pragma once

#include "element/core/element_role.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova {

// What the element view holds when the operator saves.
struct ConfigView {
    std::string ip, mask, gw, remote; // address texts that passed Validate_IP
    int audioInput = 0, audioType = 0, txType = 0;
    bool sfn = false;
    std::string name; // as typed; padded by Pad_Name
    int buffer = 0, silDetMode = 0, silDetLevel = 0, silDetTime = 0;
    bool lowLatency = false;
};

enum class ConfigForm { Decoder, EncoderShort, EncoderLong };

// A decoder gets the decoder form; anything else an encoder form chosen by the stored
// version text ("." as separator, single precision, 3.49 or more gives the long form; a text
// that is not a number reads as 2.0).
ConfigForm chooseConfigForm(Role role, std::string_view storedVersion);
std::size_t configCommandLength(ConfigForm form); // 41, 37, 38
std::vector<std::uint8_t> buildConfigCommand(ConfigForm form, const ConfigView& view);
// One address part as an octet: decimal, rounded half to even, as a byte.
std::uint8_t addressPartToOctet(std::string_view part);

} // namespace kestrova
