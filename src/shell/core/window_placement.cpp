/*
 * Converts a window placement to and from one line of text, and decides whether a rectangle still
 * fits a present screen. Parsing checks only the form and the basic ranges; the fit against
 * screens is a separate step.
 */
#include "shell/core/window_placement.h"

#include <charconv>
#include <sstream>

namespace kestrova {

std::string formatPlacement(const WindowPlacement& placement) {
    std::ostringstream text;
    const PlacementRect& r = placement.rect;
    text << r.x << ',' << r.y << ',' << r.width << ',' << r.height << ','
         << (placement.maximized ? 1 : 0);
    return text.str();
}

std::optional<WindowPlacement> parsePlacement(const std::string& text) {
    int values[5] = {};
    const char* next = text.data();
    const char* const end = text.data() + text.size();
    for (int i = 0; i < 5; ++i) {
        if (i > 0) {
            if (next == end || *next != ',') {
                return std::nullopt;
            }
            ++next;
        }
        // from_chars takes a minus sign but no leading space or plus, and reports a number beyond
        // int as an error, so " 10" or "+10" refuses the whole text.
        const auto [stop, error] = std::from_chars(next, end, values[i]);
        if (error != std::errc() || stop == next) {
            return std::nullopt;
        }
        next = stop;
    }
    // Text left after the fifth number is refused, as are empty sizes and flags other than 0 and
    // 1. "-5,20,800,600,1" passes, since x and y may be negative; "10,20,0,600,1" does not.
    if (next != end || values[2] <= 0 || values[3] <= 0 || (values[4] != 0 && values[4] != 1)) {
        return std::nullopt;
    }
    return WindowPlacement{{values[0], values[1], values[2], values[3]}, values[4] == 1};
}

bool placementFits(const PlacementRect& rect, const std::vector<PlacementRect>& screens,
                   int minimumWidth, int minimumHeight) {
    if (rect.width < minimumWidth || rect.height < minimumHeight) {
        return false;
    }
    for (const PlacementRect& screen : screens) {
        // 64-bit sums: a hand-edited text may hold values near the int limits.
        const long long right = static_cast<long long>(rect.x) + rect.width;
        const long long bottom = static_cast<long long>(rect.y) + rect.height;
        // Touching edges still fit. On a screen at 0,0 of 1920 by 1040, a window 800 wide fits at
        // x 1120 (right edge 1920) but not at x 1121. One spread over two screens fits neither.
        if (rect.x >= screen.x && rect.y >= screen.y &&
            right <= static_cast<long long>(screen.x) + screen.width &&
            bottom <= static_cast<long long>(screen.y) + screen.height) {
            return true;
        }
    }
    return false;
}

} // namespace kestrova
