#pragma once

#include <algorithm>
#include <string>

namespace hosts {

// Where a windowed host puts the game's 640 x 960 design area and the banner strip in its view
// (pixels, origin top-left). The strip, a 320 x 50 banner's shape as wide as the design area,
// runs across the bottom of the view.
//
// Keep (the default): the largest 2:3 area that fits above the strip, centred in the rest of the
// view; what is left beside or above it are bands the host fills and keeps for itself, so a
// landscape window shows the game in its own proportions instead of squashed.
// Stretch: the design area covers the whole view above the strip, x and y scaled independently.
//
// The game never sees any of this: its frame is the design area's pixels, and the event log and
// scripts stay in design units whatever the fit.
struct ScreenFit {
    enum class Mode { Keep, Stretch };

    int viewW = 1, viewH = 1;
    int gameX = 0, gameY = 0, gameW = 1, gameH = 1;
    int stripH = 0;

    // A view point on the design area, where the game may hear it (bands and strip excluded).
    bool inGame(float x, float y) const {
        return x >= static_cast<float>(gameX) && x < static_cast<float>(gameX + gameW) &&
               y >= static_cast<float>(gameY) && y < static_cast<float>(gameY + gameH);
    }
    bool operator==(const ScreenFit&) const = default;
};

inline int bannerStripHeight(int gameWidth) {
    return gameWidth * 5 / 32;
}

inline ScreenFit fitScreen(int viewW, int viewH, ScreenFit::Mode mode) {
    ScreenFit f;
    f.viewW = std::max(1, viewW);
    f.viewH = std::max(2, viewH);
    if (mode == ScreenFit::Mode::Stretch) {
        f.gameW = f.viewW;
        f.stripH = std::min(bannerStripHeight(f.gameW), f.viewH - 1);
        f.gameH = f.viewH - f.stripH;
        return f;
    }
    // The area and its strip are 3/2 + 5/32 = 53/32 of the width tall; counted in whole pixels
    // as a window sized for the game counts them, so such a window gets no band at all.
    int w = std::min(f.viewW, f.viewH * 32 / 53 + 2);
    while (w > 1 && w * 3 / 2 + bannerStripHeight(w) > f.viewH) --w;
    f.gameW = std::max(1, w);
    f.stripH = bannerStripHeight(f.gameW);
    f.gameH = std::max(1, std::min(f.gameW * 3 / 2, f.viewH - f.stripH));
    f.gameX = (f.viewW - f.gameW) / 2;
    f.gameY = (f.viewH - f.stripH - f.gameH) / 2;
    return f;
}

// The fit's name as the hosts' options and settings spell it ("keep", "stretch"); anything else
// is false and leaves `mode` alone.
inline bool parseFitMode(const std::string& name, ScreenFit::Mode& mode) {
    if (name == "keep") {
        mode = ScreenFit::Mode::Keep;
        return true;
    }
    if (name == "stretch") {
        mode = ScreenFit::Mode::Stretch;
        return true;
    }
    return false;
}

}  // namespace hosts
