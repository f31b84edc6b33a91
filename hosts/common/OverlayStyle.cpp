/*
 * Builds the quads for dialog text and rounded boxes in one of two looks. load() tries to read two
 * bitmap fonts and switches to the game look only if both succeed; until then, and after a
 * failure, text comes from the pixel font and boxes are square. Measuring and drawing choose the
 * look by the same flag, so a size found with fitSize() belongs to the look that text() will use.
 * The textured quads point into textures owned by the style, so they must not outlive it or a
 * later successful load().
 */
#include "OverlayStyle.h"

#include <algorithm>
#include <cmath>

#include "PixelFont.h"
#include "runtime/resources/PngCodec.h"

namespace hosts {

namespace {

// The cache numbers its textures from 1 up; these never meet them.
std::uint64_t nextStyleTextureId() {
    // One counter serves every style in the process, so the textures of two styles don't share an
    // id either.
    static std::uint64_t next = std::uint64_t{1} << 62;
    return next++;
}

// A white disc with an antialiased rim filling the picture: its four quarters are a box's corners.
constexpr int kCornerSide = 64;

// Colour is white in every pixel and only alpha changes, so the tint of a quad alone decides the
// colour of the box.
std::unique_ptr<rt::Texture> makeCorner() {
    auto t = std::make_unique<rt::Texture>();
    t->id = nextStyleTextureId();
    t->path = "overlay corner";
    t->image.width = t->image.height = kCornerSide;
    t->image.rgba.assign(static_cast<std::size_t>(kCornerSide) * kCornerSide * 4, 255);
    // Each pixel is tested at 4 x 4 points, and the share that falls inside the circle becomes its
    // alpha: 16 hits give 255, 8 give 8 * 255 / 16 = 127, none gives 0.
    constexpr int kSub = 4;
    const float r = kCornerSide / 2.0f;
    for (int y = 0; y < kCornerSide; ++y)
        for (int x = 0; x < kCornerSide; ++x) {
            int inside = 0;
            for (int sy = 0; sy < kSub; ++sy)
                for (int sx = 0; sx < kSub; ++sx) {
                    const float px = static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / kSub;
                    const float py = static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kSub;
                    if ((px - r) * (px - r) + (py - r) * (py - r) <= r * r) ++inside;
                }
            t->image.pixel(x, y)[3] = static_cast<std::uint8_t>(inside * 255 / (kSub * kSub));
        }
    return t;
}

// Capital letters are this much of the em in DejaVu Sans.
constexpr float kCapHeight = 0.73f;

}  // namespace

// The disc needs no asset, so cornerTexture() is valid even if load() is never called or fails.
OverlayStyle::OverlayStyle() : m_corner(makeCorner()) {}

// Fills out.data early and out.page only at the very end, so a failure can leave `out` half
// filled. The caller must pass a scratch object and discard it when this returns false.
bool OverlayStyle::loadFont(const rt::AssetSource& assets, const std::string& path, LoadedFont& out,
                            std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!assets.read(path, bytes)) {
        error = path + " is missing";
        return false;
    }
    if (!rt::parseBitmapFont(std::string(bytes.begin(), bytes.end()), out.data, error)) {
        error = path + ": " + error;
        return false;
    }
    // One page, because text() takes all glyphs from a single texture; a positive size, because
    // the scale is found by dividing by it.
    if (out.data.pages.size() != 1 || out.data.size <= 0) {
        error = path + ": expected one page and a positive size";
        return false;
    }
    // The font file names its page relative to its own directory.
    const std::string pagePath =
        rt::AssetSource::join(rt::AssetSource::directoryOf(path), out.data.pages[0]);
    auto page = std::make_unique<rt::Texture>();
    if (!assets.read(pagePath, bytes)) {
        error = pagePath + " is missing";
        return false;
    }
    if (!rt::decodePng(bytes.data(), bytes.size(), page->image, error)) {
        error = pagePath + ": " + error;
        return false;
    }
    page->id = nextStyleTextureId();
    page->path = pagePath;
    out.page = std::move(page);
    return true;
}

void OverlayStyle::load(const rt::AssetSource& assets, rt::Log& log) {
    std::string error;
    LoadedFont label, text;
    // Both fonts are loaded into locals and moved in together, so the style never mixes one new
    // font with one old. The && stops at the first failure, and `error` therefore describes that
    // one.
    if (loadFont(assets, kLabelFont, label, error) && loadFont(assets, kTextFont, text, error)) {
        m_label = std::move(label);
        m_text = std::move(text);
        m_gameLook = true;
        return;
    }
    m_gameLook = false;
    log.warning("the parental gate is drawn plainly (" + error + " in " + assets.describe() + ")");
}

// Whole pixels only: size 40 gives 40 * 0.73 / 7 = 4.17, so 4. Very small sizes would round to 0
// and are raised to 1.
int OverlayStyle::pixelScale(float size) {
    return std::max(1, static_cast<int>(std::lround(size * kCapHeight / PixelFont::kGlyphH)));
}

// The layout is measured in the font's own pixels at its native size, then scaled in proportion to
// the size asked for.
float OverlayStyle::textWidth(Font f, const std::string& s, float size) const {
    if (!m_gameLook) return static_cast<float>(PixelFont::textWidth(s, pixelScale(size)));
    std::vector<rt::GlyphQuad> glyphs;
    rt::Size content;
    rt::layoutText(font(f).data, s, glyphs, content);
    return content.width * size / font(f).data.size;
}

// Relies on width growing in proportion to size: text 300 wide at size 40, to fit in 200, comes
// back at 26.7. Text with no width keeps its size, which also avoids dividing by zero.
float OverlayStyle::fitSize(Font f, const std::string& s, float size, float width) const {
    const float w = textWidth(f, s, size);
    if (w <= width || w <= 0) return size;
    return size * width / w;
}

void OverlayStyle::text(std::vector<OverlayQuad>& out, Font f, const std::string& s, float centerX,
                        float centerY, float size, rt::Color4B color) const {
    if (!m_gameLook) {
        const int scale = pixelScale(size);
        // Rounded to whole pixels so that the squares of the pixel font stay on the pixel grid.
        const int x = static_cast<int>(std::lround(centerX)) - PixelFont::textWidth(s, scale) / 2;
        const int y = static_cast<int>(std::lround(centerY)) - PixelFont::textHeight(scale) / 2;
        PixelFont::layout(s, x, y, scale, [&](int px, int py, int side) {
            out.push_back(OverlayQuad::solid(static_cast<float>(px), static_cast<float>(py),
                                             static_cast<float>(side), static_cast<float>(side),
                                             color));
        });
        return;
    }
    const LoadedFont& lf = font(f);
    std::vector<rt::GlyphQuad> glyphs;
    rt::Size content;
    rt::layoutText(lf.data, s, glyphs, content);
    // Font pixels to window pixels; positions and sizes below are all multiplied by it.
    const float k = size / lf.data.size;
    const float left = centerX - content.width * k / 2;
    // The baseline sits half a capital height below the centre.
    const float top = centerY + size * kCapHeight / 2 - lf.data.base * k;
    const float pw = static_cast<float>(lf.page->width()),
                ph = static_cast<float>(lf.page->height());
    for (const rt::GlyphQuad& g : glyphs) {
        const rt::Rect& src = g.source;
        // A glyph with no area in the page has nothing to show; the others already have their
        // places from the layout.
        if (src.size.width <= 0 || src.size.height <= 0) continue;
        OverlayQuad q;
        q.x = left + g.rect.origin.x * k;
        // Glyph rectangles have y up from the bottom of the line; the window has y down.
        q.y = top + (content.height - g.rect.origin.y - g.rect.size.height) * k;
        q.w = g.rect.size.width * k;
        q.h = g.rect.size.height * k;
        q.color = color;
        q.texture = lf.page.get();
        // Texture coordinates run from 0 to 1, so the source rectangle in page pixels is divided
        // by the page's size.
        q.u0 = src.origin.x / pw;
        q.v0 = src.origin.y / ph;
        q.u1 = (src.origin.x + src.size.width) / pw;
        q.v1 = (src.origin.y + src.size.height) / ph;
        out.push_back(q);
    }
}

void OverlayStyle::box(std::vector<OverlayQuad>& out, float x, float y, float w, float h,
                       float radius, rt::Color4B color) const {
    if (w <= 0 || h <= 0) return;
    // Opposite corners may meet but not overlap: a 100 x 40 box with radius 30 gets 20, and its
    // middle row is then 0 high and skipped below.
    radius = std::min({radius, w / 2, h / 2});
    if (!m_gameLook || radius < 1) {
        out.push_back(OverlayQuad::solid(x, y, w, h, color));
        return;
    }
    // Nine pieces: the disc's quarters at the corners, its middle lines along the edges, and the
    // inside solid. Sampling the middle exactly keeps the edges' rim as soft as the corners'.
    const float xs[4] = {x, x + radius, x + w - radius, x + w};
    const float ys[4] = {y, y + radius, y + h - radius, y + h};
    // Used for rows and columns alike. The middle piece starts and ends at 0.5, so it stretches
    // the line through the disc's centre along the edge.
    const float us[4] = {0, 0.5f, 0.5f, 1};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) {
            OverlayQuad q;
            q.x = xs[col];
            q.y = ys[row];
            q.w = xs[col + 1] - xs[col];
            q.h = ys[row + 1] - ys[row];
            if (q.w <= 0 || q.h <= 0) continue;
            q.color = color;
            // The centre is left without a texture and drawn as plain colour.
            if (row == 1 && col == 1) {
                out.push_back(q);
                continue;
            }
            q.texture = m_corner.get();
            q.u0 = us[col];
            q.u1 = us[col + 1];
            q.v0 = us[row];
            q.v1 = us[row + 1];
            out.push_back(q);
        }
}

}  // namespace hosts
