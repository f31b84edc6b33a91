#pragma once

#include <string>
#include <vector>

#include "runtime/base/Geometry.h"
#include "runtime/resources/Plist.h"

namespace rt {

struct AtlasFrameData {
    std::string name;
    Rect rect;             // in the sheet, pixels, y from the top; unrotated width and height
    bool rotated = false;  // stored turned 90 degrees clockwise
    Vec2 offset;           // trimmed centre minus untrimmed centre, y up
    Size sourceSize;       // untrimmed size
};

struct AtlasData {
    std::string textureFile;  // relative to the plist's folder; empty when the file names none
    std::vector<AtlasFrameData> frames;
};

// Reads a texture-packer atlas (formats 0 to 3; aliases of format 3 become frames of their own).
bool parseAtlas(const PlistValue& root, AtlasData& out, std::string& error);

}  // namespace rt
