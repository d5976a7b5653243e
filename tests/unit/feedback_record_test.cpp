/*
 * Checks how a reply datagram is decoded into a FeedbackRecord and how the record is then judged.
 * Decode_Feedback writes over a record that may hold earlier values: depending on the datagram's
 * length and the role, a field is read, reset to a default or kept. Check_Feedback then looks at
 * the record alone and returns nothing, or the text for the first field that fails. Most tests cut
 * or alter one of two complete samples, an encoder's 45 bytes and a decoder's 54. Comments count
 * bytes from 1 and indexes from 0, so byte 45 is bytes[44].
 */
#include "protocol/core/feedback_record.h"

#include <gtest/gtest.h>
#include <vector>

namespace kestrova {
namespace {

using Bytes = std::vector<std::uint8_t>;

// 192.168.1.10 / 255.255.255.0 / 192.168.1.1 / 192.168.1.91, digital L/R unicast,
// name "ENC NORTH" padded, role 1, serial 123456, version 3.49, SFN 1, buffer 7, low latency 1.
const Bytes kEncoder45 = {
    0xC0, 0xA8, 0x01, 0x0A, 0xFF, 0xFF, 0xFF, 0x00, 0xC0, 0xA8, 0x01, 0x01, 0xC0, 0xA8, 0x01,
    0x5B, 0x00, 0x00, 0x00, 'E',  'N',  'C',  ' ',  'N',  'O',  'R',  'T',  'H',  ' ',  ' ',
    ' ',  ' ',  ' ',  ' ',  ' ',  0x01, 0x00, 0x01, 0xE2, 0x40, 0x03, 0x31, 0x01, 0x07, 0x01,
};

// 10.0.0.20 / 255.0.0.0 / 10.0.0.1 / 239.255.255.239, analog MPX multicast, name "DECODER 7",
// role 2, serial 70000, attenuation 200, version 3.5, SFN 1, buffer 10, silence detector mode 2,
// level 37, time 43, five unused bytes, low latency 1 (byte 45, the buffer, is 10).
const Bytes kDecoder54 = {
    0x0A, 0x00, 0x00, 0x14, 0xFF, 0x00, 0x00, 0x00, 0x0A, 0x00, 0x00, 0x01, 0xEF, 0xFF,
    0xFF, 0xEF, 0x01, 0x01, 0x01, 'D',  'E',  'C',  'O',  'D',  'E',  'R',  ' ',  '7',
    ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  ' ',  0x02, 0x00, 0x01, 0x11, 0x70, 0xC8, 0x03,
    0x05, 0x01, 0x0A, 0x02, 0x25, 0x2B, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0x01,
};

// Decodes into a fresh record, so whatever the datagram does not set shows its initial value.
// Tests of kept values call Decode_Feedback again on a record that is already filled.
FeedbackRecord decoded(const Bytes& bytes) {
    FeedbackRecord record;
    Decode_Feedback(record, bytes.data(), bytes.size());
    return record;
}

// The length must not exceed the size of bytes, or the end iterator would lie past the vector.
Bytes prefix(const Bytes& bytes, std::size_t length) {
    return Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
}

TEST(DecodeFeedbackTest, CompleteEncoderRecord) {
    const FeedbackRecord r = decoded(kEncoder45);
    EXPECT_EQ(r.UDP_Response_IP, "192.168.1.10");
    EXPECT_EQ(r.UDP_Response_Mask, "255.255.255.0");
    EXPECT_EQ(r.UDP_Response_GW, "192.168.1.1");
    EXPECT_EQ(r.UDP_Response_Remote_IP, "192.168.1.91");
    EXPECT_EQ(r.UDP_Response_Audio_Input, 0);
    EXPECT_EQ(r.UDP_Response_Audio_Type, 0);
    EXPECT_EQ(r.UDP_Response_TX_Type, 0);
    // The name field is 16 bytes and its padding is kept: nine characters and seven blanks.
    EXPECT_EQ(r.UDP_Response_Name, "ENC NORTH       ");
    EXPECT_EQ(r.UDP_Response_Role, 1);
    // The serial is big-endian: 00 01 E2 40 is 65536 + 226 * 256 + 64 = 123456.
    EXPECT_EQ(r.UDP_Response_Serial, 123456);
    EXPECT_EQ(versionText(r), "3.49");
    EXPECT_EQ(r.UDP_Response_SFN, 1);
    EXPECT_EQ(r.UDP_Response_Buffer, 7);
    EXPECT_EQ(r.UDP_Response_Low_Latency, 1);
    // An encoder record carries no attenuation or silence detector bytes, so these four remain at
    // the initial values of a fresh record.
    EXPECT_EQ(r.UDP_Response_Atten, 0);
    EXPECT_EQ(r.UDP_Response_SilDet_Mode, 0);
    EXPECT_EQ(r.UDP_Response_SilDet_Level, 0);
    EXPECT_EQ(r.UDP_Response_SilDet_Time, 0);
    EXPECT_FALSE(Check_Feedback(r).has_value());
}

TEST(DecodeFeedbackTest, CompleteDecoderRecord) {
    const FeedbackRecord r = decoded(kDecoder54);
    EXPECT_EQ(r.UDP_Response_IP, "10.0.0.20");
    EXPECT_EQ(r.UDP_Response_Mask, "255.0.0.0");
    EXPECT_EQ(r.UDP_Response_GW, "10.0.0.1");
    EXPECT_EQ(r.UDP_Response_Remote_IP, "239.255.255.239");
    EXPECT_EQ(r.UDP_Response_Audio_Input, 1);
    EXPECT_EQ(r.UDP_Response_Audio_Type, 1);
    EXPECT_EQ(r.UDP_Response_TX_Type, 1);
    EXPECT_EQ(r.UDP_Response_Name, "DECODER 7       ");
    EXPECT_EQ(r.UDP_Response_Role, 2);
    EXPECT_EQ(r.UDP_Response_Serial, 70000);
    // Attenuation takes index 40, where an encoder has its major version. Version, SFN and buffer
    // therefore sit one byte later in a decoder record.
    EXPECT_EQ(r.UDP_Response_Atten, 200);
    EXPECT_EQ(versionText(r), "3.5");
    EXPECT_EQ(r.UDP_Response_SFN, 1);
    EXPECT_EQ(r.UDP_Response_Buffer, 10);
    EXPECT_EQ(r.UDP_Response_SilDet_Mode, 2);
    EXPECT_EQ(r.UDP_Response_SilDet_Level, 37);
    EXPECT_EQ(r.UDP_Response_SilDet_Time, 43);
    EXPECT_EQ(r.UDP_Response_Low_Latency, 1);
    EXPECT_FALSE(Check_Feedback(r).has_value());
}

TEST(DecodeFeedbackTest, DecoderLowLatencyComesFromByte54) {
    Bytes bytes = kDecoder54;
    bytes[53] = 0; // byte 45 (the buffer, 10) must not leak into low latency
    EXPECT_EQ(decoded(bytes).UDP_Response_Low_Latency, 0);
}

TEST(DecodeFeedbackTest, AddressOctetsAsDecimalText) {
    Bytes bytes = kEncoder45;
    for (int i = 4; i < 8; ++i) {
        bytes[i] = 0;
    }
    const FeedbackRecord r = decoded(bytes);
    EXPECT_EQ(r.UDP_Response_IP, "192.168.1.10");
    EXPECT_EQ(r.UDP_Response_Mask, "0.0.0.0");
    EXPECT_FALSE(Check_Feedback(r).has_value());
}

TEST(DecodeFeedbackTest, SerialNumbers) {
    // 32769 has the top bit of its low half set, so reading that half as a signed 16-bit number
    // would give a wrong result. 0x7FFFFFFF is the largest value the signed field can hold; from
    // 0x80000000 on the number is ignored.
    const struct {
        std::uint8_t b37, b38, b39, b40;
        std::int32_t serial;
    } cases[] = {
        {0x00, 0x01, 0xE2, 0x40, 123456},
        {0x00, 0x00, 0x80, 0x01, 32769},
        {0x7F, 0xFF, 0xFF, 0xFF, 2147483647},
        {0x80, 0x00, 0x00, 0x01, 555}, // does not fit: the earlier 555 stays
        {0xFF, 0xFF, 0xFF, 0xFF, 555},
    };
    for (const auto& c : cases) {
        FeedbackRecord r;
        // A value none of the fitting cases produce, so an untouched field can be told from a
        // decoded one.
        r.UDP_Response_Serial = 555;
        Bytes bytes = kEncoder45;
        bytes[36] = c.b37;
        bytes[37] = c.b38;
        bytes[38] = c.b39;
        bytes[39] = c.b40;
        Decode_Feedback(r, bytes.data(), bytes.size());
        // The cast prints the byte as a number; a std::uint8_t would be streamed as a character.
        EXPECT_EQ(r.UDP_Response_Serial, c.serial) << int(c.b37);
    }
}

TEST(DecodeFeedbackTest, FirstRecordWithAnOversizedSerialFailsTheSerialCheck) {
    Bytes bytes = kEncoder45;
    bytes[36] = 0x80;
    bytes[37] = 0x00;
    bytes[38] = 0x00;
    bytes[39] = 0x01;
    const FeedbackRecord r = decoded(bytes);
    // There is no earlier serial to keep here, so the field stays at 0, which the check refuses.
    EXPECT_EQ(r.UDP_Response_Serial, 0);
    EXPECT_EQ(Check_Feedback(r),
              "An error occured while retrieving 'Serial Number':\rFeedback is corrupted.");
}

TEST(DecodeFeedbackTest, FortyByteRecordsCarryNoVersion) {
    FeedbackRecord encoder = decoded(kEncoder45);
    // The same array with a shorter length, decoded over the complete record. Version, SFN and
    // buffer fall back to defaults instead of keeping 3.49, 1 and 7, while low latency is kept.
    Decode_Feedback(encoder, kEncoder45.data(), 40);
    EXPECT_EQ(versionText(encoder), "2.0");
    EXPECT_EQ(encoder.UDP_Response_SFN, 0);
    EXPECT_EQ(encoder.UDP_Response_Buffer, 0);
    EXPECT_EQ(encoder.UDP_Response_Low_Latency, 1); // kept
    EXPECT_EQ(encoder.UDP_Response_Serial, 123456);

    const FeedbackRecord decoder = decoded(prefix(kDecoder54, 40));
    EXPECT_EQ(versionText(decoder), "2.0");
    EXPECT_EQ(decoder.UDP_Response_SFN, 0);
    // The defaults depend on the role: the buffer is 1 for a decoder and 0 for an encoder, and
    // only the decoder resets its attenuation, to 255.
    EXPECT_EQ(decoder.UDP_Response_Buffer, 1);
    EXPECT_EQ(decoder.UDP_Response_Atten, 255);
}

TEST(DecodeFeedbackTest, TwentyFiveByteDatagramAfterACompleteOne) {
    FeedbackRecord r = decoded(kEncoder45);
    // The name begins at index 19, so 25 bytes leave six for it, "abc de". The role at index 35 is
    // not reached.
    const Bytes shortOne = {10, 1, 1, 1, 255, 0, 0,   0,   10,  1,   1,   254, 10,
                            1,  1, 2, 1, 1,   1, 'a', 'b', 'c', ' ', 'd', 'e'};
    Decode_Feedback(r, shortOne.data(), shortOne.size());
    EXPECT_EQ(r.UDP_Response_IP, "10.1.1.1");
    EXPECT_EQ(r.UDP_Response_Name, "abc de");
    EXPECT_EQ(r.UDP_Response_Role, 1);
    EXPECT_EQ(r.UDP_Response_Serial, 123456);
    EXPECT_EQ(versionText(r), "2.0");
    EXPECT_EQ(r.UDP_Response_SFN, 0);
    EXPECT_EQ(r.UDP_Response_Buffer, 0);

    // With no role in the datagram, the role kept from the earlier record picks the defaults. The
    // same 25 bytes therefore give buffer 1 and attenuation 255 here, and buffer 0 above.
    FeedbackRecord d = decoded(kDecoder54);
    Decode_Feedback(d, shortOne.data(), shortOne.size());
    EXPECT_EQ(d.UDP_Response_Role, 2);
    EXPECT_EQ(d.UDP_Response_Serial, 70000);
    EXPECT_EQ(versionText(d), "2.0");
    EXPECT_EQ(d.UDP_Response_Buffer, 1);
    EXPECT_EQ(d.UDP_Response_Atten, 255);
    EXPECT_EQ(d.UDP_Response_SilDet_Level, 37); // kept
}

TEST(DecodeFeedbackTest, FortyFiveByteDecoderRecord) {
    FeedbackRecord r = decoded(kDecoder54);
    // Without byte 54, byte 45 serves twice in a decoder record: as the buffer and as low latency.
    // Setting it to 0 changes both from the complete record's 10 and 1.
    Bytes bytes = prefix(kDecoder54, 45);
    bytes[40] = 100; // attenuation
    bytes[44] = 0;   // buffer, and so low latency (step for every role)
    Decode_Feedback(r, bytes.data(), bytes.size());
    EXPECT_EQ(r.UDP_Response_Atten, 100);
    EXPECT_EQ(versionText(r), "3.5");
    EXPECT_EQ(r.UDP_Response_SFN, 1);
    EXPECT_EQ(r.UDP_Response_Buffer, 0);
    EXPECT_EQ(r.UDP_Response_Low_Latency, 0);
    EXPECT_EQ(r.UDP_Response_SilDet_Mode, 2); // kept from the complete record
    EXPECT_EQ(r.UDP_Response_SilDet_Level, 37);
    EXPECT_EQ(r.UDP_Response_SilDet_Time, 43);
}

TEST(DecodeFeedbackTest, EachAssignmentNeedsOnlyItsOwnByte) {
    // 41 bytes: the decoder takes its attenuation, the version stays at its default.
    FeedbackRecord d = decoded(prefix(kDecoder54, 41));
    EXPECT_EQ(d.UDP_Response_Atten, 200);
    EXPECT_EQ(versionText(d), "2.0");
    EXPECT_EQ(d.UDP_Response_Buffer, 1);

    // 41 bytes of an encoder: byte 41 alone is not read.
    EXPECT_EQ(versionText(decoded(prefix(kEncoder45, 41))), "2.0");

    // 42 bytes of an encoder: the version is there, SFN and buffer keep their defaults.
    FeedbackRecord e = decoded(kEncoder45);
    Decode_Feedback(e, kEncoder45.data(), 42);
    EXPECT_EQ(versionText(e), "3.49");
    EXPECT_EQ(e.UDP_Response_SFN, 0);
    EXPECT_EQ(e.UDP_Response_Buffer, 0);
    EXPECT_EQ(e.UDP_Response_Low_Latency, 1);

    // 46 bytes of a decoder: the mode is there, level, time and byte 54 are not.
    FeedbackRecord m;
    // Values that differ from the initial 0, to prove that level and time are left alone and not
    // reset.
    m.UDP_Response_SilDet_Level = 9;
    m.UDP_Response_SilDet_Time = 8;
    Bytes bytes = prefix(kDecoder54, 46);
    bytes[44] = 1; // buffer 1, read as low latency by the step for every role
    Decode_Feedback(m, bytes.data(), bytes.size());
    EXPECT_EQ(m.UDP_Response_SilDet_Mode, 2);
    EXPECT_EQ(m.UDP_Response_SilDet_Level, 9);
    EXPECT_EQ(m.UDP_Response_SilDet_Time, 8);
    EXPECT_EQ(m.UDP_Response_Low_Latency, 1);
    EXPECT_EQ(m.UDP_Response_Buffer, 1);
}

TEST(DecodeFeedbackTest, AddressesAreTakenWholeOrNotAtAll) {
    FeedbackRecord r = decoded(kEncoder45);
    // Four bytes complete the IP, but the mask has only three of its four, so the old mask stays
    // whole. The name is different: it is emptied when the datagram ends before it.
    const Bytes bytes = {10, 9, 8, 7, 1, 2, 3};
    Decode_Feedback(r, bytes.data(), bytes.size());
    EXPECT_EQ(r.UDP_Response_IP, "10.9.8.7");
    EXPECT_EQ(r.UDP_Response_Mask, "255.255.255.0");
    EXPECT_EQ(r.UDP_Response_Name, "");
    EXPECT_EQ(r.UDP_Response_Serial, 123456);
}

TEST(DecodeFeedbackTest, NameIsCutAtTheDatagramEndAndKeepsItsBlanks) {
    // The name starts at byte 20, so 19 bytes give none of it, 20 give one character, 30 give
    // eleven and 35 give all sixteen.
    EXPECT_EQ(decoded(prefix(kEncoder45, 19)).UDP_Response_Name, "");
    EXPECT_EQ(decoded(prefix(kEncoder45, 20)).UDP_Response_Name, "E");
    EXPECT_EQ(decoded(prefix(kEncoder45, 30)).UDP_Response_Name, "ENC NORTH  ");
    EXPECT_EQ(decoded(prefix(kEncoder45, 35)).UDP_Response_Name, "ENC NORTH       ");
    const Bytes highBit = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xE9, 0x00};
    // Bytes pass into the name unchanged, including a zero. The explicit length 2 is needed
    // because a string built from the literal alone would end at that zero.
    EXPECT_EQ(decoded(highBit).UDP_Response_Name, std::string("\xe9\0", 2));
}

TEST(DecodeFeedbackTest, EncoderRecordKeepsTheDecoderFieldsOfAnEarlierOne) {
    FeedbackRecord r = decoded(kDecoder54);
    // The new role is encoder, so attenuation keeps the decoder's 200 and is not reset to 255.
    // Only fields an encoder record carries are replaced.
    Decode_Feedback(r, kEncoder45.data(), kEncoder45.size());
    EXPECT_EQ(r.UDP_Response_Role, 1);
    EXPECT_EQ(r.UDP_Response_Atten, 200);
    EXPECT_EQ(r.UDP_Response_SilDet_Mode, 2);
    EXPECT_EQ(r.UDP_Response_SilDet_Level, 37);
    EXPECT_EQ(r.UDP_Response_SilDet_Time, 43);
    EXPECT_EQ(r.UDP_Response_Buffer, 7);
}

TEST(DecodeFeedbackTest, EmptyDatagram) {
    FeedbackRecord first;
    // A null pointer is allowed with length 0, as no byte is read.
    Decode_Feedback(first, nullptr, 0);
    EXPECT_EQ(first.UDP_Response_IP, "");
    EXPECT_EQ(versionText(first), "2.0");
    EXPECT_EQ(Check_Feedback(first),
              "An error occured while retrieving 'Element IP':\rFeedback is corrupted.");

    FeedbackRecord later = decoded(kDecoder54);
    // Addresses, role and serial survive, while name, attenuation and buffer are reset as for any
    // short decoder datagram. The check still passes because it judges the record, not the last
    // datagram, and an empty name is no error to it.
    Decode_Feedback(later, nullptr, 0);
    EXPECT_EQ(later.UDP_Response_IP, "10.0.0.20");
    EXPECT_EQ(later.UDP_Response_Name, "");
    EXPECT_EQ(later.UDP_Response_Atten, 255);
    EXPECT_EQ(later.UDP_Response_Buffer, 1);
    EXPECT_FALSE(Check_Feedback(later).has_value());
}

// One way to break a good record and the first line of the message expected for it. spoil is a
// plain function pointer, so the lambdas given to it cannot capture anything.
struct CheckCase {
    void (*spoil)(FeedbackRecord&);
    const char* text;
};

class CheckFeedbackTest : public testing::TestWithParam<CheckCase> {};

TEST_P(CheckFeedbackTest, ReportsTheFirstFailingCheck) {
    FeedbackRecord r = decoded(kEncoder45);
    GetParam().spoil(r);
    // The second line is the same for every field and follows a lone carriage return, so the cases
    // list only the first.
    EXPECT_EQ(Check_Feedback(r), std::string(GetParam().text) + "\rFeedback is corrupted.");
}

// The cases follow the order in which the fields are checked. Three of them spoil a later field as
// well, which fixes that order: IP before serial, mask before gateway, remote address before audio
// input.
INSTANTIATE_TEST_SUITE_P(
    Checks, CheckFeedbackTest,
    testing::Values(CheckCase{[](FeedbackRecord& r) {
                                  r.UDP_Response_IP = "";
                                  r.UDP_Response_Serial =
                                      0; // later checks fail too; the first one counts
                              },
                              "An error occured while retrieving 'Element IP':"},
                    CheckCase{[](FeedbackRecord& r) {
                                  // Three octets are not an address; the next case shows that four
                                  // with one above 255 are not either.
                                  r.UDP_Response_Mask = "1.2.3";
                                  r.UDP_Response_GW = "";
                              },
                              "An error occured while retrieving 'Element Mask':"},
                    CheckCase{[](FeedbackRecord& r) { r.UDP_Response_GW = "1.2.3.256"; },
                              "An error occured while retrieving 'Element GW':"},
                    CheckCase{[](FeedbackRecord& r) {
                                  r.UDP_Response_Remote_IP = "";
                                  r.UDP_Response_Audio_Input = 2;
                              },
                              "An error occured while retrieving 'Remote / Multicast IP':"},
                    CheckCase{[](FeedbackRecord& r) { r.UDP_Response_Audio_Input = 2; },
                              "An error occured while retrieving 'Audio Input':"},
                    CheckCase{[](FeedbackRecord& r) { r.UDP_Response_Audio_Type = 255; },
                              "An error occured while retrieving 'Audio Type':"},
                    CheckCase{[](FeedbackRecord& r) { r.UDP_Response_TX_Type = 2; },
                              "An error occured while retrieving 'TX Type':"},
                    CheckCase{[](FeedbackRecord& r) { r.UDP_Response_Role = 3; },
                              "An error occured while retrieving 'Element Type':"},
                    CheckCase{[](FeedbackRecord& r) { r.UDP_Response_Serial = -5; },
                              "An error occured while retrieving 'Serial Number':"}));

// Counterpart to the failing cases: the input, type and TX flags go up to 1, the role from 0 to 2,
// and the smallest serial is 1, where 0 and -5 are refused.
TEST(CheckFeedbackTest, AcceptsTheLimitsOfEachField) {
    FeedbackRecord r = decoded(kEncoder45);
    r.UDP_Response_Audio_Input = 1;
    r.UDP_Response_Audio_Type = 1;
    r.UDP_Response_TX_Type = 1;
    r.UDP_Response_Role = 0; // shown as UNKNOWN, not refused
    r.UDP_Response_Serial = 1;
    EXPECT_FALSE(Check_Feedback(r).has_value());
    r.UDP_Response_Role = 2;
    EXPECT_FALSE(Check_Feedback(r).has_value());
}

TEST(VersionTextTest, MajorPointMinorWithoutLeadingZeros) {
    FeedbackRecord r;
    // The minor version is a number of its own and not a decimal fraction: 5 gives 3.5, not 3.05,
    // and 100 keeps all its digits.
    const struct {
        std::uint8_t major, minor;
        const char* text;
    } cases[] = {{3, 49, "3.49"}, {3, 5, "3.5"}, {2, 0, "2.0"}, {10, 100, "10.100"}, {0, 7, "0.7"}};
    for (const auto& c : cases) {
        r.UDP_Response_Ver_Major = c.major;
        r.UDP_Response_Ver_Minor = c.minor;
        EXPECT_EQ(versionText(r), c.text);
    }
}

TEST(OctetsToTextTest, DottedDecimal) {
    // Five octets go in, but only the first four make up the address; the trailing 0xFF must not
    // show in the text.
    const std::uint8_t octets[] = {0xC0, 0xA8, 0x01, 0x0A, 0xFF};
    EXPECT_EQ(octetsToText(octets), "192.168.1.10");
    const std::uint8_t zeros[] = {0, 0, 0, 0};
    EXPECT_EQ(octetsToText(zeros), "0.0.0.0");
}

} // namespace
} // namespace kestrova
