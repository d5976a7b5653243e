#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kestrova {

// The element's self-description as decoded from its last feedback datagrams. Fields keep their
// values between datagrams where a datagram is too short to carry them.
struct FeedbackRecord {
    std::string UDP_Response_IP;
    std::string UDP_Response_Mask;
    std::string UDP_Response_GW;
    std::string UDP_Response_Remote_IP;
    std::uint8_t UDP_Response_Audio_Input = 0;
    std::uint8_t UDP_Response_Audio_Type = 0;
    std::uint8_t UDP_Response_TX_Type = 0;
    std::string UDP_Response_Name;
    std::uint8_t UDP_Response_Role = 0;
    std::int32_t UDP_Response_Serial = 0;
    std::uint8_t UDP_Response_Ver_Major = 0;
    std::uint8_t UDP_Response_Ver_Minor = 0;
    std::uint8_t UDP_Response_SFN = 0;
    std::uint8_t UDP_Response_Buffer = 0;
    std::uint8_t UDP_Response_Atten = 0;
    std::uint8_t UDP_Response_SilDet_Mode = 0;
    std::uint8_t UDP_Response_SilDet_Level = 0;
    std::uint8_t UDP_Response_SilDet_Time = 0;
    std::uint8_t UDP_Response_Low_Latency = 0;
};

constexpr std::size_t kFeedbackMaxLength = 54; // datagrams shorter than 55 bytes

void Decode_Feedback(FeedbackRecord& record, const std::uint8_t* data, std::size_t length);
// The message (text, '\r', "Feedback is corrupted.") of the first failing check, or nullopt.
std::optional<std::string> Check_Feedback(const FeedbackRecord& record);
// "3.49", "3.5", "2.0": major, ".", minor, without leading zeros.
std::string versionText(const FeedbackRecord& record);
// The four octets of an address field, first octet first, as dotted decimal text.
std::string octetsToText(const std::uint8_t* octets);

} // namespace kestrova
