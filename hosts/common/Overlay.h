#pragma once

#include <string>
#include <vector>

#include "OverlayQuad.h"
#include "runtime/base/Color.h"

namespace hosts {

// A rectangle in window pixels (origin top-left, y down): a hit area, or a flat box.
struct OverlayRect {
    int x = 0, y = 0, w = 0, h = 0;
    rt::Color4B color;

    bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

// What a host draws over the game: stand-ins for advertisements. It knows nothing of the host's
// window or renderer: it lays itself out in window pixels and hands back quads. The stand-ins are
// only pictures: they never take input, never pause the game. (The grown-ups' gate in front of
// links is the game's own, drawn on every host alike.)
class Overlay {
public:
    static constexpr double kInterstitialSeconds = 2.0;

    void setViewSize(int width, int height);

    // The window's strip under the game, where the banner goes; 0 draws it over the bottom edge.
    void setBannerStrip(int height) { m_bannerStrip = height; }
    void setBanner(bool visible) { m_banner = visible; }
    bool bannerVisible() const { return m_banner; }
    void showInterstitial(const std::string& placement);
    bool interstitialVisible() const { return m_interstitialLeft > 0; }

    // Real seconds, for the interstitial's timer.
    void update(double seconds);

    // Appends the overlay's quads, back to front.
    void draw(std::vector<OverlayQuad>& out) const;

private:
    int m_width = 640, m_height = 960;
    bool m_banner = false;
    int m_bannerStrip = 0;
    double m_interstitialLeft = 0;
    std::string m_placement;
};

}  // namespace hosts
