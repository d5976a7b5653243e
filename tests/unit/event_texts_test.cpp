// The event log's texts of a configuration's outcome, shared by the window and kestrova-cli:
// settings changed (8-bit values in UTF-8) and the settings a reply did not confirm.
#include "protocol/core/event_texts.h"

#include <gtest/gtest.h>

using namespace kestrova;

namespace {

TEST(EventTextsTest, ChangesQuoteTheNameAndKeepLatin1Letters) {
    EXPECT_EQ(changesText({}), "no setting changed");
    // Byte C9 is É in Latin-1 and must come out as the two UTF-8 bytes C3 89; copied unchanged, it
    // would leave the line invalid as UTF-8. The name's values are quoted, the buffer's are not,
    // and E2 86 92 is the arrow between old and new.
    EXPECT_EQ(changesText({{"name", "STUDIO", "SAL\xC9"}, {"buf", "10", "12"}}),
              "name \"STUDIO\" \xE2\x86\x92 \"SAL\xC3\x89\", buf 10 \xE2\x86\x92 12");
}

TEST(EventTextsTest, SentNamesOnlyWhatDiffersFromTheStoredView) {
    ConfigView stored;
    stored.name = "STUDIO";
    stored.buffer = 10;
    // A copy differs in nothing, so the first text reports no change; raising the buffer from 10
    // to 12 must then name buf and leave the equal name out.
    ConfigView sent = stored;
    EXPECT_EQ(configSentText(stored, sent, ConfigForm::Decoder),
              "Configuration sent: no setting changed");
    sent.buffer = 12;
    EXPECT_EQ(configSentText(stored, sent, ConfigForm::Decoder),
              "Configuration sent: buf 10 \xE2\x86\x92 12");
}

struct OutcomeCase {
    const char* label;
    ReplyConfirmation outcome;
    std::string text;
};

class OutcomeTextTest : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(OutcomeTextTest, NamesTheSettingsNotConfirmed) {
    EXPECT_EQ(configOutcomeText(GetParam().outcome), GetParam().text);
}

// Builds a refusal: one step per message with its other two members empty, then a role step that
// has no message. That last step does not by itself put "role" in the text; Role::Unknown does, as
// two_settings against unknown_role shows.
ReplyConfirmation refused(std::vector<std::string> messages, Role role) {
    ReplyConfirmation outcome;
    for (std::string& message : messages) {
        outcome.steps.push_back({{}, {}, std::move(message)});
    }
    outcome.steps.push_back({"role", "2", {}});
    outcome.mismatch = true;
    outcome.role = role;
    return outcome;
}

// The labels become test names, so they must be unique and keep to letters, digits and
// underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, OutcomeTextTest,
    ::testing::Values(
        OutcomeCase{"confirmed", ReplyConfirmation{{{"name", "TX SITE", {}}}, false, Role::Decoder},
                    "Configuration confirmed"},
        OutcomeCase{"two_settings",
                    refused({"An error occured while saving 'Element IP':",
                             "An error occured while saving 'Element GW':"},
                            Role::Decoder),
                    "Configuration refused: Element IP, Element GW"},
        OutcomeCase{"unknown_role", refused({}, Role::Unknown), "Configuration refused: role"},
        OutcomeCase{"setting_and_role",
                    refused({"An error occured while saving 'Audio TX':"}, Role::Unknown),
                    "Configuration refused: Audio TX, role"}),
    [](const auto& row) { return std::string(row.param.label); });

} // namespace
