#pragma once

#include <vector>

#include "runtime/render/Texture.h"
#include "runtime/resources/BitmapFontData.h"

namespace rt {

// A parsed font with its page textures; pages[i] is never null for a page the font names.
struct BitmapFont {
    BitmapFontData data;
    std::vector<const Texture*> pages;

    const Texture* page(int index) const {
        return index >= 0 && index < static_cast<int>(pages.size()) ? pages[index] : nullptr;
    }
};

}  // namespace rt
