#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/base/Color.h"
#include "runtime/render/Texture.h"
#include "runtime/resources/AssetSource.h"
#include "runtime/resources/BitmapFontData.h"
#include "runtime/services/Log.h"

namespace hosts {

// A quad in window pixels (origin top-left, y down): a solid colour, or the part (u0, v0)-(u1, v1)
// of a picture, tinted by the colour.
struct OverlayQuad {
    float x = 0, y = 0, w = 0, h = 0;
    rt::Color4B color;
    const rt::Texture* texture = nullptr;  // null: solid
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;

    static OverlayQuad solid(float x, float y, float w, float h, rt::Color4B color) {
        OverlayQuad q;
        q.x = x;
        q.y = y;
        q.w = w;
        q.h = h;
        q.color = color;
        return q;
    }
};

// How the host's own dialogs look like the game: its lettering (DejaVu Sans Bold as bitmap fonts
// the asset pipeline draws, white with the game's brown outline for labels, plain white to tint
// for body text) and its rounded cards and buttons, whose corners come from one antialiased disc
// made here at start. Without the fonts (a missing or damaged file, a tree without them) it says
// so once in the log and draws with the built-in pixel font and square boxes, which are plainer
// but read the same.
//
// The pictures are the style's own textures, with ids far above any the resource cache hands
// out, so a renderer can keep them beside the game's by id.
class OverlayStyle {
public:
    enum class Font { Label, Text };

    static constexpr const char* kLabelFont = "gate/label.fnt";
    static constexpr const char* kTextFont = "gate/text.fnt";

    OverlayStyle();

    // Reads both fonts and their pages; on any fault logs why and keeps the plain look.
    void load(const rt::AssetSource& assets, rt::Log& log);
    bool gameLook() const { return m_gameLook; }

    // `size` is the font's em in pixels; text is centred on (centerX, centerY), the middle of its
    // capital letters. The pixel font is scaled to about the same capital height.
    float textWidth(Font font, const std::string& text, float size) const;
    void text(std::vector<OverlayQuad>& out, Font font, const std::string& text, float centerX,
              float centerY, float size, rt::Color4B color) const;
    // The largest size up to `size` at which `text` fits in `width`.
    float fitSize(Font font, const std::string& text, float size, float width) const;

    // A box with corners of `radius` (square in the plain look).
    void box(std::vector<OverlayQuad>& out, float x, float y, float w, float h, float radius,
             rt::Color4B color) const;

    const rt::Texture& cornerTexture() const { return *m_corner; }

private:
    struct LoadedFont {
        rt::BitmapFontData data;
        std::unique_ptr<rt::Texture> page;
    };
    bool loadFont(const rt::AssetSource& assets, const std::string& path, LoadedFont& out,
                  std::string& error);
    const LoadedFont& font(Font f) const { return f == Font::Label ? m_label : m_text; }
    static int pixelScale(float size);

    std::unique_ptr<rt::Texture> m_corner;
    LoadedFont m_label, m_text;
    bool m_gameLook = false;
};

}  // namespace hosts
