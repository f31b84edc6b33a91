/*
 * Lays text out into glyph quads when the string is set and turns those stored quads into render
 * quads on each draw. Layout also sets the content size; without a font, both glyphs and size stay
 * empty.
 */
#include "runtime/scene/Label.h"

#include "runtime/app/Director.h"
#include "runtime/render/RenderList.h"
#include "runtime/resources/ResourceCache.h"

namespace rt {

std::unique_ptr<Label> Label::createWithBMFont(const std::string& fntPath,
                                               const std::string& text) {
    auto label = std::make_unique<Label>();
    if (Director* d = Director::current()) label->m_font = d->resources().font(fntPath);
    label->setString(text);
    return label;
}

void Label::setString(const std::string& text) {
    // Unchanged text keeps its layout, but with no glyphs stored the layout runs again.
    if (text == m_text && !m_glyphs.empty()) return;
    m_text = text;
    relayout();
}

void Label::relayout() {
    m_glyphs.clear();
    Size size;
    if (m_font != nullptr) layoutText(m_font->data, m_text, m_glyphs, size);
    setContentSize(size);
}

void Label::draw(RenderList& list, const AffineTransform& world) {
    if (m_font == nullptr || opacity() == 0) return;
    const Color3B c = color();
    for (const GlyphQuad& g : m_glyphs) {
        const Texture* page = m_font->page(g.page);
        // An empty page would make the divisions below divide by zero.
        if (page == nullptr || page->width() <= 0 || page->height() <= 0) continue;
        RenderQuad q;
        q.texture = page;
        const Rect& r = g.rect;
        q.pos[0] = world.apply({r.minX(), r.minY()});
        q.pos[1] = world.apply({r.maxX(), r.minY()});
        q.pos[2] = world.apply({r.maxX(), r.maxY()});
        q.pos[3] = world.apply({r.minX(), r.maxY()});
        const float tw = static_cast<float>(page->width()), th = static_cast<float>(page->height());
        const Rect& s = g.source;
        // The v coordinates are swapped against the positions because source rectangles count y
        // downwards: the quad's minY edge takes the source's maxY. Source x 32 on a 256-wide page
        // gives u = 0.125.
        q.uv[0] = {s.minX() / tw, s.maxY() / th};
        q.uv[1] = {s.maxX() / tw, s.maxY() / th};
        q.uv[2] = {s.maxX() / tw, s.minY() / th};
        q.uv[3] = {s.minX() / tw, s.minY() / th};
        q.color = {c.r, c.g, c.b, opacity()};
        list.add(q);
    }
}

}  // namespace rt
