/*
 * Checks that the command line text selects an edition and that the edition in turn sets the main
 * caption and the buffer maximum. One test body runs for each row of the table.
 */
#include "element/core/edition.h"

#include <gtest/gtest.h>

namespace kestrova {
namespace {

struct EditionCase {
    const char* commandLine;
    Edition edition;
    const char* captionSuffix;
    int bufferMaximum;
};

class EditionTest : public ::testing::TestWithParam<EditionCase> {};

TEST_P(EditionTest, CommandLineChoosesCaptionAndBufferMaximum) {
    const EditionCase& c = GetParam();
    const Edition edition = editionFromCommandLine(c.commandLine);
    EXPECT_EQ(edition, c.edition);
    // The suffix is joined on directly, so it has to bring its own leading space. The decoded
    // edition is used here, so a wrong reading of the command line shows in the caption too.
    EXPECT_EQ(mainCaption(edition, 3, 5, 1), std::string("Kestrova NMS v.3.5.1") + c.captionSuffix);
    EXPECT_EQ(bufferMaximum(edition), c.bufferMaximum);
}

// Case is ignored, but the text must match as a whole: spaces around the word are not trimmed.
INSTANTIATE_TEST_SUITE_P(
    Words, EditionTest,
    ::testing::Values(
        EditionCase{"", Edition::Standard, " - Tarvolen Broadcast", 22},
        EditionCase{"gps", Edition::Gps, " [GPSDO version] - Tarvolen Broadcast", 23},
        EditionCase{"GpS", Edition::Gps, " [GPSDO version] - Tarvolen Broadcast", 23},
        EditionCase{"LL", Edition::LowLatency, " [Low Latency Option] - Tarvolen Broadcast", 44},
        EditionCase{"ll", Edition::LowLatency, " [Low Latency Option] - Tarvolen Broadcast", 44},
        // Anything more than the one word is the standard edition.
        EditionCase{"GPS LL", Edition::Standard, " - Tarvolen Broadcast", 22},
        EditionCase{" GPS", Edition::Standard, " - Tarvolen Broadcast", 22},
        EditionCase{"GPS ", Edition::Standard, " - Tarvolen Broadcast", 22},
        EditionCase{"demo", Edition::Standard, " - Tarvolen Broadcast", 22}));

} // namespace
} // namespace kestrova
