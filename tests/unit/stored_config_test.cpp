// An element's stored record as the view the configuration command is built from, and the
// key=value changes of kestrova-cli applied to it.

#include "protocol/core/stored_config.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace kestrova {
namespace {

using Record = std::map<std::string, std::string>;

// The reader keeps a reference to the record, so the record must outlive it and later changes to
// the record show through. A temporary record works only within the expression that creates it.
RecordReader readerOf(const Record& record) {
    return [&record](const char* key, const std::string& fallback) {
        const auto found = record.find(key);
        return found == record.end() ? fallback : found->second;
    };
}

// A complete decoder record that the tests copy or read. The trailing spaces of the name belong to
// the stored value.
const Record kDecoder = {{"name", "TX SITE         "},
                         {"ip", "10.77.0.12"},
                         {"mask", "255.255.255.0"},
                         {"gw", "10.77.0.1"},
                         {"input", "0"},
                         {"type", "1"},
                         {"tx", "1"},
                         {"multi", "239.255.255.239"},
                         {"role", "2"},
                         {"buf", "10"},
                         {"sdm", "0"},
                         {"sdl", "37"},
                         {"sdt", "43"},
                         {"sfn", "1"},
                         {"llo", "0"}};

TEST(StoredConfigTest, DecoderRecordFillsTheView) {
    // The second argument is the largest buffer value the configuration may hold; it is passed in
    // because it differs between editions.
    const StoredConfig config = storedConfig(readerOf(kDecoder), 22);
    EXPECT_EQ(config.elementType, "DECODER");
    EXPECT_EQ(config.view.name, "TX SITE         ");
    // With tx at 1 the remote address comes from the key multi.
    EXPECT_EQ(config.view.remote, "239.255.255.239");
    EXPECT_EQ(config.view.buffer, 10);
    EXPECT_EQ(config.view.silDetLevel, 37);
    EXPECT_TRUE(config.view.sfn);
    EXPECT_FALSE(config.view.lowLatency);
}

// Stored texts outside what the controls hold come out as the controls would hold them.
TEST(StoredConfigTest, ValuesAreHeldAsTheControlsHoldThem) {
    Record record = kDecoder;
    record["buf"] = "60";   // scrlBuffer maximum 22
    record["sdl"] = "0";    // raised to 1
    record["sdt"] = "999";  // scrlSilDetTime maximum 220
    record["sdm"] = "7";    // no such entry: no selection
    record["input"] = "x";  // no number: no selection
    record["role"] = "2.0"; // a number equal to 2
    // Reading never fails on a bad text: numbers out of range move to the nearest limit, such as
    // 60 to 22, and selections without a matching entry become -1.
    const StoredConfig config = storedConfig(readerOf(record), 22);
    EXPECT_EQ(config.elementType, "DECODER");
    EXPECT_EQ(config.view.buffer, 22);
    EXPECT_EQ(config.view.silDetLevel, 1);
    EXPECT_EQ(config.view.silDetTime, 220);
    EXPECT_EQ(config.view.silDetMode, -1);
    EXPECT_EQ(config.view.audioInput, -1);
}

TEST(StoredConfigTest, EncoderRemoteFollowsItsTransmissionType) {
    // Holds both addresses, so the result shows which of the two the value of tx picked.
    Record encoder = {{"role", "1"}, {"tx", "0"}, {"remote", "10.77.0.12"}, {"multi", "239.1.1.1"}};
    StoredConfig config = storedConfig(readerOf(encoder), 22);
    EXPECT_EQ(config.elementType, "ENCODER");
    EXPECT_EQ(config.view.remote, "10.77.0.12");
    // applyChange returns a value when it refuses a change, so an empty result means the change
    // was taken. It needs the reader because a new tx takes the remote address from the record
    // again.
    ASSERT_FALSE(applyChange(config, "tx", "1", readerOf(encoder)));
    EXPECT_EQ(config.view.remote, "239.1.1.1");
    encoder.erase("remote");
    ASSERT_FALSE(applyChange(config, "tx", "0", readerOf(encoder)));
    EXPECT_EQ(config.view.remote, "192.168.1.91"); // the view's default decoder address
    // A role that is no number gives neither element type. The temporary record lives until the
    // comparison is done.
    EXPECT_EQ(storedConfig(readerOf({{"role", "x"}}), 22).elementType, "UNKNOWN");
}

struct ChangeCase {
    const char* key;
    const char* value;
    bool accepted;
};

class ApplyChangeTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ApplyChangeTest, AcceptsOnlyWhatTheControlsTake) {
    // Each case starts from a fresh decoder configuration, so no change builds on another.
    StoredConfig config = storedConfig(readerOf(kDecoder), 22);
    const ChangeCase& c = GetParam();
    EXPECT_EQ(!applyChange(config, c.key, c.value, readerOf(kDecoder)).has_value(), c.accepted)
        << c.key << "=" << c.value;
}

// Most limits appear as a pair, one value on the limit and one past it, such as buf 22 and 23.
// Unlike a stored value, a change out of range is refused and not moved to the limit. SEVENTEEN
// LETTERS is one character longer than the sixteen a name may have.
INSTANTIATE_TEST_SUITE_P(
    Changes, ApplyChangeTest,
    ::testing::Values(
        ChangeCase{"name", "TX NORTH", true}, ChangeCase{"name", "", false},
        ChangeCase{"name", "SEVENTEEN LETTERS", false}, ChangeCase{"ip", "10.77.0.99", true},
        ChangeCase{"ip", "010.077.000.099", true}, ChangeCase{"ip", "10.77.0", false},
        ChangeCase{"gw", "10.77.0.256", false}, ChangeCase{"remote", "239.1.2.3", true},
        ChangeCase{"tx", "2", false}, ChangeCase{"sfn", "1", true}, ChangeCase{"llo", "yes", false},
        ChangeCase{"buf", "22", true}, ChangeCase{"buf", "23", false},
        ChangeCase{"buf", "-1", false}, ChangeCase{"sdm", "2", true}, ChangeCase{"sdm", "3", false},
        ChangeCase{"sdl", "154", true}, ChangeCase{"sdl", "0", false},
        ChangeCase{"sdt", "220", true}, ChangeCase{"sdt", "1.5", false},
        ChangeCase{"att", "20", false}, // live on the scroll bar, not in the command
        ChangeCase{"bound", "1", false}));

TEST(ApplyChangeTest, DecoderSettingsAreRefusedForAnEncoder) {
    const Record encoder = {{"role", "1"}, {"tx", "1"}};
    StoredConfig config = storedConfig(readerOf(encoder), 22);
    for (const char* key : {"buf", "sdm", "sdl", "sdt"}) {
        // The value 2 is one that a decoder takes for sdm, so here the element type is what causes
        // the refusal.
        EXPECT_TRUE(applyChange(config, key, "2", readerOf(encoder))) << key;
    }
    // An empty result again means accepted: llo is open to encoders as well.
    EXPECT_FALSE(applyChange(config, "llo", "1", readerOf(encoder)));
}

TEST(ApplyChangeTest, BufferRangeFollowsTheEdition) {
    StoredConfig config = storedConfig(readerOf(kDecoder), 44);
    // 44 passes only because the maximum given above is 44; with 22 even 23 is refused.
    EXPECT_FALSE(applyChange(config, "buf", "44", readerOf(kDecoder)));
    EXPECT_EQ(config.view.buffer, 44);
}

} // namespace
} // namespace kestrova
