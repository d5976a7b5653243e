// Feedback datagrams decoded one after the other into the one record the main window keeps, so
// fields left over from earlier datagrams take part. The input is a series of up to eight
// datagrams, each given by a length byte (taken modulo 55) followed by that many bytes.

#include "fuzz_check.h"

#include "protocol/core/address_text.h"
#include "protocol/core/feedback_record.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

using namespace kestrova;

namespace {

constexpr std::string_view kCorrupted = "\rFeedback is corrupted.";
// Eight datagrams carry every leftover a field can have from earlier ones; 64 made each run eight
// times as long for no case that eight do not reach.
constexpr std::size_t kMaxDatagrams = 8;

// One block for every datagram of every run: a block allocated for each datagram made the
// allocator's work (fresh pages behind the sanitizer's quarantine) most of a run's time.
const std::unique_ptr<std::uint8_t[]> g_datagram(new std::uint8_t[kFeedbackMaxLength]);

bool endsWith(const std::string& text, std::string_view tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Checks read from the layout table, not from the decoder's steps.
void checkAddress(const std::string& field, const std::string& before, const std::uint8_t* d,
                  std::size_t length, std::size_t offset) {
    if (length >= offset + 4) {
        FUZZ_CHECK(field == octetsToText(d + offset));
    } else {
        FUZZ_CHECK(field == before);
    }
}

// Texts made from octets are always addresses; only a never-filled field fails the test. Once
// per run, on the record the datagrams left: each field holds the last text made for it.
void checkAddressesAreAddresses(const FeedbackRecord& r) {
    for (const std::string* field : {&r.UDP_Response_IP, &r.UDP_Response_Mask, &r.UDP_Response_GW,
                                     &r.UDP_Response_Remote_IP}) {
        FUZZ_CHECK(Validate_IP(*field) == !field->empty());
    }
}

void checkByte(std::uint8_t field, std::uint8_t before, const std::uint8_t* d, std::size_t length,
               std::size_t offset) {
    FUZZ_CHECK(field == (length > offset ? d[offset] : before));
}

// The number of the first failing check of the table, 0 when all pass.
int expectedCheck(const FeedbackRecord& r) {
    if (r.UDP_Response_IP.empty()) {
        return 1;
    }
    if (r.UDP_Response_Mask.empty()) {
        return 2;
    }
    if (r.UDP_Response_GW.empty()) {
        return 3;
    }
    if (r.UDP_Response_Remote_IP.empty()) {
        return 4;
    }
    if (r.UDP_Response_Audio_Input >= 2) {
        return 5;
    }
    if (r.UDP_Response_Audio_Type >= 2) {
        return 6;
    }
    if (r.UDP_Response_TX_Type >= 2) {
        return 7;
    }
    if (r.UDP_Response_Role >= 3) {
        return 8;
    }
    if (r.UDP_Response_Serial <= 0) {
        return 9;
    }
    return 0;
}

constexpr const char* kCheckNames[] = {
    "",
    "'Element IP'",
    "'Element Mask'",
    "'Element GW'",
    "'Remote / Multicast IP'",
    "'Audio Input'",
    "'Audio Type'",
    "'TX Type'",
    "'Element Type'",
    "'Serial Number'",
};

// The version block follows the decoding steps: defaults, bytes 41-45 for every role, then for a
// DECODER its own defaults and bytes 41-45 shifted by one, and its silence detector bytes.
void checkVersionBlock(const FeedbackRecord& r, const FeedbackRecord& before, const std::uint8_t* d,
                       std::size_t length) {
    FeedbackRecord e = before;
    const auto take = [&](std::uint8_t& field, std::size_t byteNumber) {
        if (byteNumber <= length) {
            field = d[byteNumber - 1];
        }
    };
    e.UDP_Response_Ver_Major = 2;
    e.UDP_Response_Ver_Minor = 0;
    e.UDP_Response_SFN = 0;
    e.UDP_Response_Buffer = 0;
    if (length >= 42) {
        take(e.UDP_Response_Ver_Major, 41);
        take(e.UDP_Response_Ver_Minor, 42);
        take(e.UDP_Response_SFN, 43);
        take(e.UDP_Response_Buffer, 44);
        take(e.UDP_Response_Low_Latency, 45);
    }
    if (r.UDP_Response_Role == 2) {
        e.UDP_Response_Atten = 255;
        e.UDP_Response_Buffer = 1;
        if (length >= 41) {
            take(e.UDP_Response_Atten, 41);
            take(e.UDP_Response_Ver_Major, 42);
            take(e.UDP_Response_Ver_Minor, 43);
            take(e.UDP_Response_SFN, 44);
            take(e.UDP_Response_Buffer, 45);
        }
        if (length >= 46) {
            take(e.UDP_Response_SilDet_Mode, 46);
            take(e.UDP_Response_SilDet_Level, 47);
            take(e.UDP_Response_SilDet_Time, 48);
            take(e.UDP_Response_Low_Latency, 54);
        }
    }
    FUZZ_CHECK(r.UDP_Response_Ver_Major == e.UDP_Response_Ver_Major);
    FUZZ_CHECK(r.UDP_Response_Ver_Minor == e.UDP_Response_Ver_Minor);
    FUZZ_CHECK(r.UDP_Response_SFN == e.UDP_Response_SFN);
    FUZZ_CHECK(r.UDP_Response_Buffer == e.UDP_Response_Buffer);
    FUZZ_CHECK(r.UDP_Response_Atten == e.UDP_Response_Atten);
    FUZZ_CHECK(r.UDP_Response_SilDet_Mode == e.UDP_Response_SilDet_Mode);
    FUZZ_CHECK(r.UDP_Response_SilDet_Level == e.UDP_Response_SilDet_Level);
    FUZZ_CHECK(r.UDP_Response_SilDet_Time == e.UDP_Response_SilDet_Time);
    FUZZ_CHECK(r.UDP_Response_Low_Latency == e.UDP_Response_Low_Latency);

    // The complete records read exactly as their layout table says.
    if (length >= 54 && r.UDP_Response_Role == 2) {
        FUZZ_CHECK(r.UDP_Response_Atten == d[40] && r.UDP_Response_Ver_Major == d[41]);
        FUZZ_CHECK(r.UDP_Response_Ver_Minor == d[42] && r.UDP_Response_SFN == d[43]);
        FUZZ_CHECK(r.UDP_Response_Buffer == d[44] && r.UDP_Response_SilDet_Mode == d[45]);
        FUZZ_CHECK(r.UDP_Response_SilDet_Level == d[46] && r.UDP_Response_SilDet_Time == d[47]);
        FUZZ_CHECK(r.UDP_Response_Low_Latency == d[53]);
    } else if (length >= 45 && r.UDP_Response_Role != 2) {
        FUZZ_CHECK(r.UDP_Response_Ver_Major == d[40] && r.UDP_Response_Ver_Minor == d[41]);
        FUZZ_CHECK(r.UDP_Response_SFN == d[42] && r.UDP_Response_Buffer == d[43]);
        FUZZ_CHECK(r.UDP_Response_Low_Latency == d[44]);
    } else if (length < 41) {
        FUZZ_CHECK(versionText(r) == "2.0");
    }
}

void checkDatagram(const FeedbackRecord& r, const FeedbackRecord& before, const std::uint8_t* d,
                   std::size_t length) {
    checkAddress(r.UDP_Response_IP, before.UDP_Response_IP, d, length, 0);
    checkAddress(r.UDP_Response_Mask, before.UDP_Response_Mask, d, length, 4);
    checkAddress(r.UDP_Response_GW, before.UDP_Response_GW, d, length, 8);
    checkAddress(r.UDP_Response_Remote_IP, before.UDP_Response_Remote_IP, d, length, 12);
    checkByte(r.UDP_Response_Audio_Input, before.UDP_Response_Audio_Input, d, length, 16);
    checkByte(r.UDP_Response_Audio_Type, before.UDP_Response_Audio_Type, d, length, 17);
    checkByte(r.UDP_Response_TX_Type, before.UDP_Response_TX_Type, d, length, 18);
    checkByte(r.UDP_Response_Role, before.UDP_Response_Role, d, length, 35);

    // The name always changes: bytes 20..35 as far as the datagram goes.
    const std::size_t nameEnd = length < 35 ? length : 35;
    const std::string name = length < 20
                                 ? std::string()
                                 : std::string(reinterpret_cast<const char*>(d + 19), nameEnd - 19);
    FUZZ_CHECK(r.UDP_Response_Name == name);
    FUZZ_CHECK(r.UDP_Response_Name.size() <= 16);

    // A serial that does not fit a signed 32-bit number is never taken.
    FUZZ_CHECK(r.UDP_Response_Serial >= 0);
    if (length >= 40 && d[36] < 128) {
        const std::int64_t serial =
            (std::int64_t{d[36]} << 24) | (d[37] << 16) | (d[38] << 8) | d[39];
        FUZZ_CHECK(r.UDP_Response_Serial == serial);
    } else {
        FUZZ_CHECK(r.UDP_Response_Serial == before.UDP_Response_Serial);
    }

    checkVersionBlock(r, before, d, length);

    const std::string version = versionText(r);
    FUZZ_CHECK(version == std::to_string(r.UDP_Response_Ver_Major) + "." +
                              std::to_string(r.UDP_Response_Ver_Minor));

    const std::optional<std::string> message = Check_Feedback(r);
    const int failing = expectedCheck(r);
    FUZZ_CHECK(message.has_value() == (failing != 0));
    if (message) {
        FUZZ_CHECK(endsWith(*message, kCorrupted));
        const std::string head = "An error occured while retrieving " +
                                 std::string(kCheckNames[failing]) + ":" + std::string(kCorrupted);
        FUZZ_CHECK(*message == head);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FeedbackRecord record;
    std::size_t pos = 0;
    for (std::size_t n = 0; n < kMaxDatagrams && pos < size; ++n) {
        std::size_t length = data[pos++] % (kFeedbackMaxLength + 1);
        if (length > size - pos) {
            length = size - pos;
        }
        const FeedbackRecord before = record;
        // At the end of a heap block, so that a read past the datagram shows as an overflow.
        std::uint8_t* bytes = g_datagram.get() + (kFeedbackMaxLength - length);
        std::memcpy(bytes, data + pos, length);
        Decode_Feedback(record, bytes, length);
        checkDatagram(record, before, bytes, length);
        pos += length;
    }
    checkAddressesAreAddresses(record);
    return 0;
}
