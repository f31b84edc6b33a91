#pragma once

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
        ScreenLayout l;
        l.gameX = in.left;
        l.gameY = in.top;
        l.gameW = surfaceW - in.left - in.right;
        const int usableH = surfaceH - in.top - in.bottom;
        l.stripH = l.gameW * 5 / 32;
        if (l.stripH > usableH - 1) l.stripH = usableH > 1 ? usableH - 1 : 0;
        l.gameH = usableH - l.stripH;
        l.stripY = l.gameY + l.gameH;
        return l;
    }
};

}  // namespace android
