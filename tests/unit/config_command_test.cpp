/*
 * Pins the bytes of the configuration command in its three forms, the choice of form from role and
 * version text, the parsing of address parts and the list of changed settings. The forms share
 * their first 36 bytes and differ in the tail, so the chosen form also decides which settings are
 * sent and which can be reported as changed. Tests start from the view of studioDecoder and alter
 * only the fields they are about.
 */
#include "protocol/core/config_changes.h"
#include "protocol/core/config_command.h"

#include <clocale>
#include <gtest/gtest.h>
#include <string>

namespace kestrova {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Expected bytes and old values elsewhere are worked out from these settings, so a change here has
// to be carried over to them: level 37 appears as 0x25 and time 43 as 0x2B in the decoder command.
ConfigView studioDecoder() {
    ConfigView view;
    view.ip = "192.168.1.20";
    view.mask = "255.255.255.0";
    view.gw = "192.168.1.1";
    view.remote = "239.255.255.239";
    view.audioInput = 0;
    view.audioType = 1;
    view.txType = 1;
    view.sfn = false;
    view.name = "STUDIO";
    view.buffer = 10;
    view.silDetMode = 0;
    view.silDetLevel = 37;
    view.silDetTime = 43;
    view.lowLatency = false;
    return view;
}

TEST(BuildConfigCommandTest, DecoderForm) {
    // Bytes 0 to 15 are ip, mask, gw and remote, four bytes each. Bytes 16 to 19 are audioInput,
    // audioType, txType and sfn, here 0, 1, 1, 0. The name fills 20 to 35, padded with spaces, and
    // the tail is buffer, silDetMode, silDetLevel, silDetTime and lowLatency, 41 bytes in all.
    const Bytes expected = {
        0xC0, 0xA8, 0x01, 0x14, 0xFF, 0xFF, 0xFF, 0x00, 0xC0, 0xA8, 0x01, 0x01, 0xEF, 0xFF,
        0xFF, 0xEF, 0x00, 0x01, 0x01, 0x00, 0x53, 0x54, 0x55, 0x44, 0x49, 0x4F, 0x20, 0x20,
        0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x0A, 0x00, 0x25, 0x2B, 0x00,
    };
    EXPECT_EQ(buildConfigCommand(ConfigForm::Decoder, studioDecoder()), expected);
}

TEST(BuildConfigCommandTest, EncoderForms) {
    ConfigView view = studioDecoder();
    // Leading zeros must not switch the parser to octal: "010" has to give 0x0A, not 8.
    view.ip = "010.000.000.001";
    view.remote = "192.168.1.91";
    view.txType = 0;
    view.sfn = true;
    view.name = "enc";
    view.lowLatency = true;
    const Bytes head = {
        0x0A, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0x00, 0xC0, 0xA8, 0x01, 0x01,
        0xC0, 0xA8, 0x01, 0x5B, 0x00, 0x01, 0x00, 0x01, 'E',  'N',  'C',  0x20,
        0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20,
    };
    Bytes shortForm = head;
    // With lowLatency set, both tail bytes of the long form are 1, so this part cannot show which
    // of them carries the flag.
    shortForm.push_back(0x01);
    Bytes longForm = shortForm;
    longForm.push_back(0x01);
    EXPECT_EQ(buildConfigCommand(ConfigForm::EncoderShort, view), shortForm);
    EXPECT_EQ(buildConfigCommand(ConfigForm::EncoderLong, view), longForm);

    // Clearing the flag tells the two apart: byte 36 follows lowLatency, while byte 37 stays 1.
    view.lowLatency = false;
    const Bytes off = buildConfigCommand(ConfigForm::EncoderLong, view);
    EXPECT_EQ(off[36], 0);
    EXPECT_EQ(off[37], 1);
}

TEST(BuildConfigCommandTest, NameIsPaddedCutAndUpperCased) {
    ConfigView view = studioDecoder();
    // Twenty letters against a 16-byte field: "abcdefghijklmnop" is kept and the last four are
    // dropped. Without the cut they would push the tail out of place.
    view.name = "abcdefghijklmnopqrst";
    Bytes command = buildConfigCommand(ConfigForm::Decoder, view);
    EXPECT_EQ(std::string(command.begin() + 20, command.begin() + 36), "ABCDEFGHIJKLMNOP");
    EXPECT_EQ(command[36], 10) << "the tail must follow the 16 name bytes";

    // Latin-1 small letters go out as their capitals, as the name field shows them.
    view.name = "caf\xe9";
    // The name holds one byte per character, so the fourth letter is at 20 + 3 = 23. Its 0xE9
    // becomes 0xC9, and byte 24 is already padding.
    command = buildConfigCommand(ConfigForm::EncoderShort, view);
    EXPECT_EQ(command[23], 0xC9);
    EXPECT_EQ(command[24], 0x20);
}

TEST(ConfigCommandLengthTest, LengthOfEachForm) {
    // Each length is the common 36 bytes plus the tail: 5 for the decoder, 1 for the short and 2
    // for the long encoder form.
    EXPECT_EQ(configCommandLength(ConfigForm::Decoder), 41u);
    EXPECT_EQ(configCommandLength(ConfigForm::EncoderShort), 37u);
    EXPECT_EQ(configCommandLength(ConfigForm::EncoderLong), 38u);
}

// The version stays a text because reading it is part of what is tested, including texts that are
// no number.
struct FormCase {
    const char* caption;
    const char* version;
    ConfigForm form;
};

class ChooseConfigFormTest : public testing::TestWithParam<FormCase> {};

TEST_P(ChooseConfigFormTest, ByRoleCaptionAndStoredVersion) {
    EXPECT_EQ(chooseConfigForm(roleFromCaption(GetParam().caption), GetParam().version),
              GetParam().form)
        << GetParam().caption << " " << GetParam().version;
}

// The long form begins at 3.49, compared as a number: as text "10.1" would sort before it, and
// part by part 3.5 would rank below it because 5 is less than 49. Only the exact caption "DECODER"
// gives the decoder form; the other captions here, lower case included, fall to the encoder forms
// by version.
INSTANTIATE_TEST_SUITE_P(Captions, ChooseConfigFormTest,
                         testing::Values(FormCase{"DECODER", "2.0", ConfigForm::Decoder},
                                         FormCase{"DECODER", "3.5", ConfigForm::Decoder},
                                         FormCase{"ENCODER", "2.0", ConfigForm::EncoderShort},
                                         FormCase{"ENCODER", "3.48", ConfigForm::EncoderShort},
                                         FormCase{"ENCODER", "3.49", ConfigForm::EncoderLong},
                                         FormCase{"ENCODER", "3.5", ConfigForm::EncoderLong},
                                         FormCase{"ENCODER", "3.50", ConfigForm::EncoderLong},
                                         FormCase{"ENCODER", "4.0", ConfigForm::EncoderLong},
                                         FormCase{"ENCODER", "10.1", ConfigForm::EncoderLong},
                                         FormCase{"ENCODER", "3.4899999",
                                                  ConfigForm::EncoderLong}, // same float
                                         FormCase{"ENCODER", "3.489", ConfigForm::EncoderShort},
                                         FormCase{"UNKNOWN", "3.5", ConfigForm::EncoderLong},
                                         FormCase{"UNKNOWN", "2.0", ConfigForm::EncoderShort},
                                         FormCase{"-", "3.49", ConfigForm::EncoderLong},
                                         FormCase{"decoder", "2.0", ConfigForm::EncoderShort},
                                         // Texts that are not numbers read as 2.0.
                                         FormCase{"ENCODER", "", ConfigForm::EncoderShort},
                                         FormCase{"ENCODER", "abc", ConfigForm::EncoderShort},
                                         FormCase{"ENCODER", "3,5", ConfigForm::EncoderShort},
                                         FormCase{"ENCODER", "nan", ConfigForm::EncoderShort},
                                         FormCase{"ENCODER", "inf", ConfigForm::EncoderShort}));

TEST(ChooseConfigFormLocaleTest, PointIsTheSeparatorWhateverTheLocale) {
    const char* locales[] = {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "de_DE"};
    // Copied into a string because a later setlocale call may overwrite the text the returned
    // pointer refers to.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    bool switched = false;
    // The same locale has different names on different systems. A name that is refused returns
    // null and leaves the current locale as it was, so the loop can simply try the next.
    for (const char* name : locales) {
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            switched = true;
            break;
        }
    }
    if (!switched) {
        GTEST_SKIP() << "no locale with a decimal comma installed";
    }
    // A parser that followed the locale would stop at the point, read 3 and choose the short form.
    const ConfigForm form = chooseConfigForm(Role::Encoder, "3.49");
    // The locale belongs to the whole process, so it is put back before later tests run.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(form, ConfigForm::EncoderLong);
}

// Surrounding spaces are ignored and leading zeros neither mean octal nor count towards a limit:
// 22 digits ending in 200 still give 200.
TEST(AddressPartToOctetTest, DecimalPartAsByte) {
    const struct {
        const char* part;
        std::uint8_t octet;
    } cases[] = {{"0", 0},    {"1", 1},   {"192", 192}, {"255", 255},
                 {"010", 10}, {"000", 0}, {" 7 ", 7},   {"0000000000000000000200", 200}};
    for (const auto& c : cases) {
        EXPECT_EQ(addressPartToOctet(c.part), c.octet) << '"' << c.part << '"';
    }
}

// The settings a configuration line names as changed: those the form carries, old and new.
TEST(ConfigChangesTest, NamesEachChangedSettingInCommandOrder) {
    const ConfigView stored = studioDecoder();
    EXPECT_TRUE(configChanges(stored, stored, ConfigForm::Decoder).empty());

    ConfigView sent = stored;
    // Names are compared in the form that is sent, so a difference in case or trailing spaces is
    // no change.
    sent.name = "studio  "; // the same name as sent: upper case, padded
    EXPECT_TRUE(configChanges(stored, sent, ConfigForm::Decoder).empty());

    sent.name = "tx site";
    sent.ip = "192.168.1.21";
    sent.buffer = 12;
    sent.lowLatency = true;
    using Changes = std::vector<FieldChange>;
    // The order follows the byte positions: ip at 0, name at 20, buf at 36, llo at 40. Values are
    // reported as texts, the name in capitals and the flag as 0 or 1.
    EXPECT_EQ(configChanges(stored, sent, ConfigForm::Decoder),
              (Changes{{"ip", "192.168.1.20", "192.168.1.21"},
                       {"name", "STUDIO", "TX SITE"},
                       {"buf", "10", "12"},
                       {"llo", "0", "1"}}));
    // The encoder forms carry no decoder settings.
    EXPECT_EQ(configChanges(stored, sent, ConfigForm::EncoderLong),
              (Changes{{"ip", "192.168.1.20", "192.168.1.21"},
                       {"name", "STUDIO", "TX SITE"},
                       {"llo", "0", "1"}}));
}

} // namespace
} // namespace kestrova
