#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/resources/BitmapFont.h"
#include "runtime/scene/Node.h"

namespace rt {

// Text drawn with a bitmap font. Its content size is the laid-out text's width by the font's
// line height.
class Label : public Node {
public:
    static std::unique_ptr<Label> createWithBMFont(const std::string& fntPath,
                                                   const std::string& text);

    void setString(const std::string& text);
    const std::string& string() const { return m_text; }

protected:
    void draw(RenderList& list, const AffineTransform& world) override;

private:
    void relayout();

    const BitmapFont* m_font = nullptr;
    std::string m_text;
    std::vector<GlyphQuad> m_glyphs;
};

}  // namespace rt
