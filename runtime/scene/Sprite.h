#pragma once

#include <memory>
#include <string>

#include "runtime/render/RenderList.h"
#include "runtime/resources/SpriteFrame.h"
#include "runtime/scene/Node.h"

namespace rt {

// A picture: a whole image, a frame of an atlas, or no picture at all (a solid rectangle of
// its colour, or an invisible hit area when hidden). Its content size is the picture's size; a
// picture trimmed at build time is the whole picture here too (renderers skip the trimmed-away
// transparency, see KeptPart.h).
class Sprite : public Node {
public:
    // Loads `path` through the resource cache; a missing file gives the placeholder picture.
    static std::unique_ptr<Sprite> create(const std::string& path);
    // A frame of an atlas the scene has loaded; an unknown name gives the placeholder picture.
    static std::unique_ptr<Sprite> createWithFrameName(const std::string& frameName);
    static std::unique_ptr<Sprite> createWithFrame(const SpriteFrame& frame);
    static std::unique_ptr<Sprite> createWithTexture(const Texture* texture);
    // No picture: the texture rectangle only sets the content size.
    static std::unique_ptr<Sprite> createUntextured(const Rect& textureRect);

    void setSpriteFrame(const SpriteFrame& frame);
    const SpriteFrame& spriteFrame() const { return m_frame; }
    void setTexture(const Texture* texture);
    const Texture* texture() const { return m_frame.texture; }
    // In the pixels of the sheet for an atlas frame, of the whole picture for a picture file.
    void setTextureRect(const Rect& rect);

    void setFlippedX(bool f) { m_flipX = f; }
    void setFlippedY(bool f) { m_flipY = f; }
    bool isFlippedX() const { return m_flipX; }
    bool isFlippedY() const { return m_flipY; }
    void setBlendMode(BlendMode b) { m_blend = b; }
    BlendMode blendMode() const { return m_blend; }

    // The quad of the sub-rectangle [u0,u1] x [v0,v1] of the content box (fractions, v up), as
    // a progress timer reveals it.
    void makeQuad(const AffineTransform& world, float fx0, float fy0, float fx1, float fy1,
                  std::uint8_t opacity, RenderQuad& out) const;

protected:
    void draw(RenderList& list, const AffineTransform& world) override;

private:
    SpriteFrame m_frame;
    bool m_flipX = false;
    bool m_flipY = false;
    BlendMode m_blend = BlendMode::Normal;
};

}  // namespace rt
