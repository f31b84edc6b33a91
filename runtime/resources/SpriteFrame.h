#pragma once

#include "runtime/base/Geometry.h"
#include "runtime/render/Texture.h"

namespace rt {

struct SpriteFrame {
    const Texture* texture = nullptr;
    Rect rect;  // the stored rectangle in the sheet, in pixels, y from the sheet's top; w,h
                // unrotated
    bool rotated = false;  // stored turned 90 degrees clockwise in the sheet
    Vec2 offset;           // trimmed centre minus untrimmed centre, y up
    Size originalSize;     // untrimmed size: a sprite's content size
};

}  // namespace rt
