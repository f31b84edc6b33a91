/*
 * Turns a little state (the view size, a banner flag, an interstitial countdown) into flat
 * coloured quads. The setters and the timer only change that state; draw() reads it and builds the
 * whole picture again on each call, so the caller decides when to draw. Text becomes one quad for
 * each lit pixel of the built-in font. Quads are appended in painting order: background, frame,
 * then lettering, with the interstitial after the banner so that it lies on top.
 */
#include "Overlay.h"

#include <algorithm>

#include "PixelFont.h"

namespace hosts {

namespace {
// The advertisement stand-ins: deliberately plain, so nobody takes them for the game.
constexpr rt::Color4B kInk{255, 255, 255, 255};
constexpr rt::Color4B kAdBack{60, 60, 70, 220};
constexpr rt::Color4B kAdEdge{250, 200, 40, 255};

// Only x is centred; y is the top of the text, so callers work out the vertical position
// themselves.
void pixelText(std::vector<OverlayQuad>& out, const std::string& s, int centerX, int y, int scale,
               rt::Color4B color) {
    const int x = centerX - PixelFont::textWidth(s, scale) / 2;
    PixelFont::layout(s, x, y, scale, [&](int px, int py, int size) {
        out.push_back(OverlayQuad::solid(static_cast<float>(px), static_cast<float>(py),
                                         static_cast<float>(size), static_cast<float>(size),
                                         color));
    });
}

void flat(std::vector<OverlayQuad>& out, int x, int y, int w, int h, rt::Color4B color) {
    out.push_back(OverlayQuad::solid(static_cast<float>(x), static_cast<float>(y),
                                     static_cast<float>(w), static_cast<float>(h), color));
}

// The four bars lie inside the rectangle, so the frame adds nothing to its size. They overlap at
// the corners, which shows no darker patch as long as the colour is opaque, as kAdEdge is.
void frame(std::vector<OverlayQuad>& out, int x, int y, int w, int h, int thickness,
           rt::Color4B color) {
    flat(out, x, y, w, thickness, color);
    flat(out, x, y + h - thickness, w, thickness, color);
    flat(out, x, y, thickness, h, color);
    flat(out, x + w - thickness, y, thickness, h, color);
}

}  // namespace

// A minimised window may report 0; at least one pixel is kept for the layout.
void Overlay::setViewSize(int width, int height) {
    m_width = std::max(1, width);
    m_height = std::max(1, height);
}

// A second call while one is showing replaces the placement and starts the full time again.
void Overlay::showInterstitial(const std::string& placement) {
    m_placement = placement;
    m_interstitialLeft = kInterstitialSeconds;
}

// The countdown stops at exactly 0, which is what makes interstitialVisible() false.
void Overlay::update(double seconds) {
    if (m_interstitialLeft > 0) m_interstitialLeft = std::max(0.0, m_interstitialLeft - seconds);
}

void Overlay::draw(std::vector<OverlayQuad>& out) const {
    // At 640 x 960 both quotients are 4, so scale is 4, a line is 28 pixels high and small is 8 /
    // 3 = 2. Below 160 x 240 the division gives 0 and the floor of 1 keeps the text visible.
    const int scale = std::max(1, std::min(m_width / 160, m_height / 240));
    const int lineH = PixelFont::textHeight(scale);
    const int small = std::max(1, scale * 2 / 3);
    if (m_banner) {
        // With no strip set, the banner takes three text lines at the bottom edge: 84 pixels at
        // scale 4.
        const int h = m_bannerStrip > 0 ? m_bannerStrip : lineH * 3;
        const int y = m_height - h;
        flat(out, 0, y, m_width, h, kAdBack);
        frame(out, 0, y, m_width, h, std::max(1, scale / 2), kAdEdge);
        // The longest label that fits the strip: a narrow window would run the full one off
        // both edges.
        const int room = m_width - 2 * std::max(2, scale);
        // Stays empty when even the shortest text is too wide; the bar is then drawn without
        // lettering.
        std::string label;
        for (const char* text : {"ADVERTISEMENT PLACEHOLDER (BANNER)", "AD PLACEHOLDER", "AD"}) {
            if (PixelFont::textWidth(text, small) <= room) {
                label = text;
                break;
            }
        }
        if (!label.empty())
            pixelText(out, label, m_width / 2, y + (h - PixelFont::textHeight(small)) / 2, small,
                      kInk);
    }
    if (interstitialVisible()) {
        const int w = m_width * 2 / 3, h = lineH * 7;
        const int x = (m_width - w) / 2, y = m_height / 5;
        flat(out, x, y, w, h, kAdBack);
        frame(out, x, y, w, h, std::max(2, scale), kAdEdge);
        pixelText(out, "ADVERTISEMENT", m_width / 2, y + lineH, small, kInk);
        pixelText(out, "PLACEHOLDER", m_width / 2, y + lineH * 3, small, kInk);
        pixelText(out, "(" + m_placement + ")", m_width / 2, y + lineH * 5, small, kAdEdge);
    }
}

}  // namespace hosts
