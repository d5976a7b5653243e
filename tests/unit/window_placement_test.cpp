/*
 * Checks how a window placement is written as text, read back and tested against the screens
 * present. The text has five numbers: left, top, width, height and a flag. Reading refuses
 * whatever writing would not produce, and a rectangle is used only if it lies wholly on one screen
 * and is not below a minimum size.
 */
#include "shell/core/window_placement.h"

#include <gtest/gtest.h>

#include <optional>

namespace kestrova {
namespace {

struct TextCase {
    const char* text;
    std::optional<WindowPlacement> placement;
};

class PlacementTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(PlacementTextTest, ReadsOnlyWhatItWrites) {
    const TextCase& c = GetParam();
    EXPECT_EQ(parsePlacement(c.text), c.placement);
    // An accepted text must also come back unchanged, character for character.
    if (c.placement) {
        EXPECT_EQ(formatPlacement(*c.placement), c.text);
    }
}

// A negative left edge is valid, as for a screen left of the first. A width or height of zero or
// less is not, nor are a flag of 2, a space or a number beyond the int range.
INSTANTIATE_TEST_SUITE_P(
    Texts, PlacementTextTest,
    ::testing::Values(
        TextCase{"10,20,900,500,0", WindowPlacement{{10, 20, 900, 500}, false}},
        TextCase{"-1366,0,800,600,1", WindowPlacement{{-1366, 0, 800, 600}, true}},
        TextCase{"", std::nullopt}, TextCase{"10,20,900,500", std::nullopt},
        TextCase{"10,20,900,500,0,7", std::nullopt}, TextCase{"10,20,0,500,0", std::nullopt},
        TextCase{"10,20,900,-5,0", std::nullopt}, TextCase{"10,20,900,500,2", std::nullopt},
        TextCase{"10, 20,900,500,0", std::nullopt}, TextCase{"a,20,900,500,0", std::nullopt},
        TextCase{"99999999999,20,900,500,0", std::nullopt}));

struct FitCase {
    const char* name;
    PlacementRect rect;
    bool fits;
};

class PlacementFitTest : public ::testing::TestWithParam<FitCase> {};

// A laptop screen (free area below a 32-pixel panel) with a larger screen to its right.
const std::vector<PlacementRect> kScreens = {{0, 32, 1366, 736}, {1366, 0, 1920, 1080}};

TEST_P(PlacementFitTest, WhollyOnOnePresentScreen) {
    // 600 by 400 is the minimum size the window needs.
    EXPECT_EQ(placementFits(GetParam().rect, kScreens, 600, 400), GetParam().fits)
        << GetParam().name;
}

// Across both screens, 1000 + 900 = 1900 passes the first screen's right edge at 1366. In the last
// row 2147483000 + 900 exceeds the int range, so the right edge must not wrap to a negative number
// and seem to fit.
INSTANTIATE_TEST_SUITE_P(
    Rects, PlacementFitTest,
    ::testing::Values(FitCase{"inside the first", {100, 100, 900, 500}, true},
                      FitCase{"fills the first exactly", {0, 32, 1366, 736}, true},
                      FitCase{"inside the second", {2000, 100, 1200, 900}, true},
                      FitCase{"under the panel", {100, 0, 900, 500}, false},
                      FitCase{"across both screens", {1000, 100, 900, 500}, false},
                      FitCase{"screen unplugged", {4000, 100, 900, 500}, false},
                      FitCase{"taller than the first", {100, 40, 900, 800}, false},
                      FitCase{"below the window's minimum", {100, 100, 500, 500}, false},
                      FitCase{"near the int limit", {2147483000, 100, 900, 500}, false}));

TEST(PlacementFit, NoScreenNoFit) {
    // The minimum of 1 by 1 rules out the size as the reason for the refusal.
    EXPECT_FALSE(placementFits({0, 0, 800, 600}, {}, 1, 1));
}

} // namespace
} // namespace kestrova
