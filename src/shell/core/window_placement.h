#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kestrova {

// A rectangle in desktop pixels: the window's outer top-left corner and its inner size.
struct PlacementRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PlacementRect&) const = default;
};

// Where the main window was last: its rectangle (as it was before any maximising) and whether
// it was maximised.
struct WindowPlacement {
    PlacementRect rect;
    bool maximized = false;
    bool operator==(const WindowPlacement&) const = default;
};

// "x,y,width,height,maximized" as kept in the per-user settings ("1" or "0" at the end).
std::string formatPlacement(const WindowPlacement& placement);
// The stored text read back; nothing for a text this program did not write.
std::optional<WindowPlacement> parsePlacement(const std::string& text);

// A stored placement is used only when its rectangle lies wholly inside the free area of one
// present screen and is no smaller than the window allows: a screen unplugged or replaced by a
// smaller one since must not leave the window out of reach.
bool placementFits(const PlacementRect& rect, const std::vector<PlacementRect>& screens,
                   int minimumWidth, int minimumHeight);

} // namespace kestrova
