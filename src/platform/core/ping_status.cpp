/*
 * Turns an echo status number and a hardware address into display text; neither function keeps
 * state or reports an error other than through the text it returns.
 */
#include "platform/core/ping_status.h"

namespace kestrova {

std::string PingStatusText(std::int32_t status) {
    switch (status) {
    case 0:
        return "Success!";
    case 11001:
        return "Buffer Too Small";
    case 11002:
        return "Destination Net Unreachable";
    case 11003:
        return "Destination Host Unreachable";
    case 11004:
        return "Destination Protocol Unreachable";
    case 11005:
        return "Destination Port Unreachable";
    case 11006:
        return "No Resources";
    case 11007:
        return "Bad Option";
    case 11008:
        return "Hardware Error";
    case 11009:
        return "Packet Too Big";
    case 11010:
        return "Request Timed Out";
    case 11011:
        return "Bad Request";
    case 11012:
        return "Bad Route";
    case 11013:
        return "TimeToLive Expired Transit";
    case 11014:
        return "TimeToLive Expired Reassembly";
    case 11015:
        return "Parameter Problem";
    case 11016:
        return "Source Quench";
    case 11017:
        return "Option Too Big";
    case 11018:
        return "Bad Destination";
    case 11032:
        return "Negotiating IPSEC";
    case 11050:
        return "General Failure";
    // The codes have gaps, such as 11019 to 11031, and every number not listed ends here, negative
    // ones included.
    default:
        return "Unknown Response";
    }
}

std::string FormatMacText(const std::uint8_t* bytes, std::size_t count,
                          const std::string& delimiter) {
    // A null pointer gives the error text only with a count other than 0; null with 0 falls
    // through to the next test and gives an empty string.
    if (bytes == nullptr && count != 0) {
        return "(error building MAC address)";
    }
    if (count != 6) {
        return "";
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            text += delimiter;
        }
        // The high half of the byte comes first: 0x4B gives '4', then 'B'. The delimiter goes
        // before every byte but the first, so none trails.
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0x0F];
    }
    return text;
}

} // namespace kestrova
