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

namespace {

// The frame of the part `rect` (pixels of the whole picture, y down) of a picture whose kept
// pixels sit at `image`'s offset: what a trimmed atlas frame would say of it.
SpriteFrame frameOfWholeRect(const Texture* texture, const Rect& rect) {
    const Image& image = texture->image;
    const float keptX0 = static_cast<float>(image.offsetX);
    const float keptY0 = static_cast<float>(image.offsetY);
    const float x0 = std::max(rect.minX(), keptX0);
    const float y0 = std::max(rect.minY(), keptY0);
    const float x1 =
        std::max(x0, std::min(rect.maxX(), keptX0 + static_cast<float>(texture->width())));
    const float y1 =
        std::max(y0, std::min(rect.maxY(), keptY0 + static_cast<float>(texture->height())));
    SpriteFrame f;
    f.texture = texture;
    f.rect = Rect(x0 - keptX0, y0 - keptY0, x1 - x0, y1 - y0);
    // Centre of what is kept from the centre of the whole rectangle, y up.
    f.offset = {(x0 + x1 - rect.minX() - rect.maxX()) / 2,
                (rect.minY() + rect.maxY() - y0 - y1) / 2};
    f.originalSize = rect.size;
    return f;
}

}  // namespace

void Sprite::setTexture(const Texture* texture) {
    SpriteFrame f;
    f.texture = texture;
    if (texture != nullptr) {
        // A trimmed picture is drawn as the kept pixels in a box of the whole picture's size.
        const Image& image = texture->image;
        f = frameOfWholeRect(texture, Rect(0, 0, static_cast<float>(image.wholeWidth()),
                                           static_cast<float>(image.wholeHeight())));
    }
    setSpriteFrame(f);
}

void Sprite::setTextureRect(const Rect& rect) {
    // On a picture trimmed at build time the rectangle is in the whole picture's pixels, as it
    // would be on the untrimmed file.
    if (m_frame.texture != nullptr && m_frame.texture->image.trimmed()) {
        m_frame = frameOfWholeRect(m_frame.texture, rect);
        setContentSize(rect.size);
        return;
    }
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
    const Texture* tex = m_frame.texture;
    const float tw = tex ? static_cast<float>(std::max(1, tex->width())) : 1;
    const float th = tex ? static_cast<float>(std::max(1, tex->height())) : 1;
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
