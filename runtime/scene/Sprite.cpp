#include "runtime/scene/Sprite.h"

#include <algorithm>

#include "runtime/app/Director.h"
#include "runtime/resources/ResourceCache.h"

namespace rt {

std::unique_ptr<Sprite> Sprite::create(const std::string& path) {
    const Texture* tex = nullptr;
    if (Director* d = Director::current()) tex = d->resources().texture(path);
    return createWithTexture(tex);
}

std::unique_ptr<Sprite> Sprite::createWithFrameName(const std::string& frameName) {
    Director* d = Director::current();
    if (d != nullptr) {
        if (const SpriteFrame* f = d->resources().spriteFrame(frameName))
            return createWithFrame(*f);
        // Same fallback as a missing file: a visible placeholder and one logged error.
        return createWithTexture(d->resources().texture("<frame " + frameName + ">"));
    }
    return createWithTexture(nullptr);
}

std::unique_ptr<Sprite> Sprite::createWithFrame(const SpriteFrame& frame) {
    auto s = std::make_unique<Sprite>();
    s->setSpriteFrame(frame);
    return s;
}

std::unique_ptr<Sprite> Sprite::createWithTexture(const Texture* texture) {
    auto s = std::make_unique<Sprite>();
    s->setTexture(texture);
    return s;
}

std::unique_ptr<Sprite> Sprite::createUntextured(const Rect& textureRect) {
    auto s = std::make_unique<Sprite>();
    s->setTextureRect(textureRect);
    return s;
}

void Sprite::setSpriteFrame(const SpriteFrame& frame) {
    m_frame = frame;
    setContentSize(frame.originalSize);
}

void Sprite::setTexture(const Texture* texture) {
    SpriteFrame f;
    f.texture = texture;
    if (texture != nullptr) {
        // A picture trimmed at build time is still, to every sprite, the whole picture.
        const Image& image = texture->image;
        f.rect = Rect(0, 0, static_cast<float>(image.wholeWidth()),
                      static_cast<float>(image.wholeHeight()));
        f.originalSize = f.rect.size;
    }
    setSpriteFrame(f);
}

void Sprite::setTextureRect(const Rect& rect) {
    m_frame.rect = rect;
    m_frame.rotated = false;
    m_frame.offset = {};
    m_frame.originalSize = rect.size;
    setContentSize(rect.size);
}

void Sprite::makeQuad(const AffineTransform& world, float fx0, float fy0, float fx1, float fy1,
                      std::uint8_t opacity, RenderQuad& q) const {
    const Size content = contentSize();
    const Size trimmed = m_frame.rect.size;
    // The stored (trimmed) picture sits centred in the content box, moved by the frame offset;
    // flipping mirrors the whole picture, so the offset too.
    const float ox = (content.width - trimmed.width) / 2 + (m_flipX ? -1 : 1) * m_frame.offset.x;
    const float oy = (content.height - trimmed.height) / 2 + (m_flipY ? -1 : 1) * m_frame.offset.y;

    // Clip the requested part of the content box to the trimmed picture.
    float x0 = std::max(fx0 * content.width, ox),
          x1 = std::min(fx1 * content.width, ox + trimmed.width);
    float y0 = std::max(fy0 * content.height, oy),
          y1 = std::min(fy1 * content.height, oy + trimmed.height);
    if (x1 < x0) x1 = x0;
    if (y1 < y0) y1 = y0;

    // Corners in local space: bottom-left, bottom-right, top-right, top-left.
    const Vec2 local[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (int i = 0; i < 4; ++i) q.pos[i] = world.apply(local[i]);

    // Fractions of the trimmed picture, u right, w down from its top row.
    auto frac = [&](Vec2 p) {
        float u = trimmed.width > 0 ? (p.x - ox) / trimmed.width : 0;
        float w = trimmed.height > 0 ? 1 - (p.y - oy) / trimmed.height : 0;
        if (m_flipX) u = 1 - u;
        if (m_flipY) w = 1 - w;
        return Vec2{u, w};
    };
    // Texture coordinates are fractions of the whole picture, trimmed at build time or not.
    const Texture* tex = m_frame.texture;
    const float tw = tex ? static_cast<float>(std::max(1, tex->image.wholeWidth())) : 1;
    const float th = tex ? static_cast<float>(std::max(1, tex->image.wholeHeight())) : 1;
    const Rect& r = m_frame.rect;
    for (int i = 0; i < 4; ++i) {
        Vec2 f = frac(local[i]);
        Vec2 px;
        if (m_frame.rotated) {
            // Stored turned 90 degrees clockwise: the picture's top edge runs down the right side.
            px = {r.origin.x + (1 - f.y) * r.size.height, r.origin.y + f.x * r.size.width};
        } else {
            px = {r.origin.x + f.x * r.size.width, r.origin.y + f.y * r.size.height};
        }
        q.uv[i] = {px.x / tw, px.y / th};
    }
    q.texture = tex;
    const Color3B c = color();
    q.color = {c.r, c.g, c.b, opacity};
    q.blend = m_blend;
}

void Sprite::draw(RenderList& list, const AffineTransform& world) {
    if (opacity() == 0) return;
    // An untextured sprite with no size is a pure hit area.
    if (m_frame.texture == nullptr && (contentSize().width <= 0 || contentSize().height <= 0))
        return;
    RenderQuad q;
    makeQuad(world, 0, 0, 1, 1, opacity(), q);
    list.add(q);
}

}  // namespace rt
