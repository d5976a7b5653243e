/*
 * Decodes an element's feedback datagram into a record, checks the record and formats versions and
 * addresses as text. Fields sit at fixed byte numbers, and most keep their earlier value when the
 * datagram ends before them, while a few are reset first. The role has to be read before the
 * version fields, because a decoder's layout places them one byte later. The check sees only the
 * record, so it also judges values kept from an earlier datagram.
 */
#include "protocol/core/feedback_record.h"

#include "protocol/core/address_text.h"

namespace kestrova {

namespace {

// Byte numbers count from 1, as in the record's layout; a byte beyond the datagram is absent,
// and an assignment that needs it leaves its field alone.
class FeedbackBytes {
public:
    FeedbackBytes(const std::uint8_t* data, std::size_t length) : m_data(data), m_length(length) {}

    std::size_t length() const { return m_length; }
    // Byte numbers must start at 1: 0 would pass this test, and at() would then point before the
    // data.
    bool has(std::size_t byteNumber) const { return byteNumber <= m_length; }

    void assign(std::uint8_t& field, std::size_t byteNumber) const {
        if (has(byteNumber)) {
            field = m_data[byteNumber - 1];
        }
    }
    void assignAddress(std::string& field, std::size_t firstByte) const {
        // An address is taken whole or not at all. A datagram of 7 bytes leaves the mask alone,
        // because its last octet is byte 8.
        if (has(firstByte + 3)) {
            field = octetsToText(m_data + firstByte - 1);
        }
    }
    // The length is not tested here, so callers check it before they read through the pointer.
    const std::uint8_t* at(std::size_t byteNumber) const { return m_data + byteNumber - 1; }

private:
    const std::uint8_t* m_data;
    std::size_t m_length;
};

constexpr std::uint8_t kDecoderRole = 2;

// In a decoder's datagram the attenuation takes byte 41 and moves version, SFN and buffer one
// place up, to bytes 42 to 45.
void assignDecoderVersionBlock(FeedbackRecord& r, const FeedbackBytes& bytes) {
    bytes.assign(r.UDP_Response_Atten, 41);
    bytes.assign(r.UDP_Response_Ver_Major, 42);
    bytes.assign(r.UDP_Response_Ver_Minor, 43);
    bytes.assign(r.UDP_Response_SFN, 44);
    bytes.assign(r.UDP_Response_Buffer, 45);
}

std::string corrupted(const char* text) {
    return std::string(text) + '\r' + "Feedback is corrupted.";
}

} // namespace

void Decode_Feedback(FeedbackRecord& r, const std::uint8_t* data, std::size_t length) {
    const FeedbackBytes bytes(data, length);

    bytes.assignAddress(r.UDP_Response_IP, 1);
    bytes.assignAddress(r.UDP_Response_Mask, 5);
    bytes.assignAddress(r.UDP_Response_GW, 9);
    bytes.assignAddress(r.UDP_Response_Remote_IP, 13);

    bytes.assign(r.UDP_Response_Audio_Input, 17);
    bytes.assign(r.UDP_Response_Audio_Type, 18);
    bytes.assign(r.UDP_Response_TX_Type, 19);

    // The name is the one field that a short datagram always overwrites, if need be with "".
    if (length < 20) {
        r.UDP_Response_Name.clear();
    } else {
        // The name fills bytes 20 to 35, at most 16 characters, and last is the number of its
        // final byte. A datagram of 25 bytes gives 25 - 19 = 6 characters. Padding blanks and zero
        // bytes are kept.
        const std::size_t last = length < 35 ? length : 35;
        r.UDP_Response_Name.assign(reinterpret_cast<const char*>(bytes.at(20)), last - 19);
    }

    bytes.assign(r.UDP_Response_Role, 36);

    // A first byte of 128 or more would make the signed number negative, so the earlier serial
    // stays. The bytes 0, 1, 0, 2 give 65538. The length test must come first, as it guards the
    // read of byte 37.
    if (bytes.has(40) && *bytes.at(37) < 128) {
        const std::uint8_t* s = bytes.at(37);
        r.UDP_Response_Serial =
            static_cast<std::int32_t>((std::uint32_t{s[0]} << 24) | (std::uint32_t{s[1]} << 16) |
                                      (std::uint32_t{s[2]} << 8) | std::uint32_t{s[3]});
    }

    // These four are reset for each datagram, so an earlier version does not linger: one of 40
    // bytes from an element that is no decoder reads as version 2.0 with SFN and buffer 0.
    r.UDP_Response_Ver_Major = 2;
    r.UDP_Response_Ver_Minor = 0;
    r.UDP_Response_SFN = 0;
    r.UDP_Response_Buffer = 0;

    // Major and minor version are taken only as a pair, so a lone byte 41 is ignored here. With
    // exactly 42 bytes SFN and buffer stay 0.
    if (length >= 42) {
        bytes.assign(r.UDP_Response_Ver_Major, 41);
        bytes.assign(r.UDP_Response_Ver_Minor, 42);
        bytes.assign(r.UDP_Response_SFN, 43);
        bytes.assign(r.UDP_Response_Buffer, 44);
        bytes.assign(r.UDP_Response_Low_Latency, 45);
    }

    // A decoder starts from attenuation 255 and buffer 1 and keeps both when the datagram has
    // fewer than 41 bytes. The role itself may come from an earlier datagram if this one ends
    // before byte 36.
    if (r.UDP_Response_Role == kDecoderRole) {
        r.UDP_Response_Atten = 255;
        r.UDP_Response_Buffer = 1;
        if (length >= 41) {
            assignDecoderVersionBlock(r, bytes);
        }
        if (length >= 46) {
            assignDecoderVersionBlock(r, bytes);
            bytes.assign(r.UDP_Response_SilDet_Mode, 46);
            bytes.assign(r.UDP_Response_SilDet_Level, 47);
            bytes.assign(r.UDP_Response_SilDet_Time, 48);
            bytes.assign(r.UDP_Response_Low_Latency, 54);
        }
    }
}

// The order of the tests decides which message is returned when several fields are bad. Audio
// input, audio type and TX type may be 0 or 1, the role 0 to 2. The serial must be positive, so a
// record that has not received one yet fails on its default of 0.
std::optional<std::string> Check_Feedback(const FeedbackRecord& r) {
    if (!Validate_IP(r.UDP_Response_IP)) {
        return corrupted("An error occured while retrieving 'Element IP':");
    }
    if (!Validate_IP(r.UDP_Response_Mask)) {
        return corrupted("An error occured while retrieving 'Element Mask':");
    }
    if (!Validate_IP(r.UDP_Response_GW)) {
        return corrupted("An error occured while retrieving 'Element GW':");
    }
    if (!Validate_IP(r.UDP_Response_Remote_IP)) {
        return corrupted("An error occured while retrieving 'Remote / Multicast IP':");
    }
    if (r.UDP_Response_Audio_Input >= 2) {
        return corrupted("An error occured while retrieving 'Audio Input':");
    }
    if (r.UDP_Response_Audio_Type >= 2) {
        return corrupted("An error occured while retrieving 'Audio Type':");
    }
    if (r.UDP_Response_TX_Type >= 2) {
        return corrupted("An error occured while retrieving 'TX Type':");
    }
    if (r.UDP_Response_Role >= 3) {
        return corrupted("An error occured while retrieving 'Element Type':");
    }
    if (r.UDP_Response_Serial <= 0) {
        return corrupted("An error occured while retrieving 'Serial Number':");
    }
    return std::nullopt;
}

std::string versionText(const FeedbackRecord& r) {
    return std::to_string(r.UDP_Response_Ver_Major) + "." +
           std::to_string(r.UDP_Response_Ver_Minor);
}

// Four bytes are read without a length, so the caller makes sure they exist, as assignAddress
// does.
std::string octetsToText(const std::uint8_t* octets) {
    return std::to_string(octets[0]) + "." + std::to_string(octets[1]) + "." +
           std::to_string(octets[2]) + "." + std::to_string(octets[3]);
}

} // namespace kestrova
