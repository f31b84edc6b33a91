#pragma once

#include "hosts/common/ScreenFit.h"

namespace android {

// What the system keeps for itself at each edge of the surface: bars, cut-outs, gesture areas.
struct Insets {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Where the game and the banner's strip go on the surface, in surface pixels from the top-left.
// The strip is a 320 x 50 banner's shape as wide as the game, right under it, as on the other
// hosts; both stay inside the insets.
struct ScreenLayout {
    int gameX = 0, gameY = 0, gameW = 0, gameH = 0;
    int stripY = 0, stripH = 0;

    bool inGame(float x, float y) const {
        return x >= static_cast<float>(gameX) && x < static_cast<float>(gameX + gameW) &&
               y >= static_cast<float>(gameY) && y < static_cast<float>(gameY + gameH);
    }

    // Insets that leave less than a pixel are ignored rather than hide the game.
    static ScreenLayout of(int surfaceW, int surfaceH, Insets insets) {
        const auto clamp = [](int v, int hi) { return v < 0 ? 0 : (v > hi ? hi : v); };
        Insets in{clamp(insets.left, surfaceW), clamp(insets.top, surfaceH),
                  clamp(insets.right, surfaceW), clamp(insets.bottom, surfaceH)};
        if (in.left + in.right >= surfaceW) in.left = in.right = 0;
        if (in.top + in.bottom >= surfaceH) in.top = in.bottom = 0;
        // The other hosts' stretch fit, inside the insets (and never past a surface too small
        // for a strip).
        const int usableH = surfaceH - in.top - in.bottom;
        const hosts::ScreenFit fit = hosts::fitScreen(surfaceW - in.left - in.right, usableH,
                                                      hosts::ScreenFit::Mode::Stretch);
        ScreenLayout l;
        l.gameX = in.left + fit.gameX;
        l.gameY = in.top + fit.gameY;
        l.gameW = fit.gameW;
        l.gameH = fit.gameH < usableH ? fit.gameH : usableH;
        l.stripH = fit.stripH;
        l.stripY = l.gameY + l.gameH;
        return l;
    }
};

}  // namespace android
