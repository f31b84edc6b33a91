/*
 * Turns a parsed plist into a flat list of atlas frames. parseAtlas settles the format number and
 * the texture name, then hands each entry of the 'frames' dict to readFrame, which reads the keys
 * of that format into one common record. The first frame that fails stops the parse with a
 * message, and `out` may then hold the frames read before it.
 */
#include "runtime/resources/AtlasData.h"

#include <cmath>
#include <sstream>

#include "runtime/base/FileNumber.h"

namespace rt {

namespace {

// False both when the key is absent and when its string does not parse, so callers treat the two
// alike.
bool rectAt(const PlistValue& frame, const char* key, Rect& out) {
    const PlistValue* v = frame.find(key);
    return v != nullptr && parseRectString(v->string(), out);
}

// For optional points: an absent key leaves `out` at the value the caller gave it, and a failed
// parse is not reported.
void pointAt(const PlistValue& frame, const char* key, Vec2& out) {
    if (const PlistValue* v = frame.find(key)) parsePointString(v->string(), out);
}

bool sizeAt(const PlistValue& frame, const char* key, Size& out) {
    const PlistValue* v = frame.find(key);
    return v != nullptr && parseSizeString(v->string(), out);
}

bool readFrame(int format, const std::string& name, const PlistValue& frame, AtlasFrameData& out,
               std::string& error) {
    // Starting from a fresh record means a key the format lacks keeps its default, such as
    // `rotated` in formats 0 and 1.
    out = AtlasFrameData{};
    out.name = name;
    if (!frame.isDict()) {
        error = "frame '" + name + "' is not a dict";
        return false;
    }
    if (format == 0) {
        const char* keys[] = {"x", "y", "width", "height"};
        for (const char* key : keys) {
            // NAN as the fallback makes the finite test fail wherever numberAt falls back, so a
            // fallback cannot pass for a real coordinate.
            if (frame.find(key) == nullptr || !std::isfinite(frame.numberAt(key, NAN))) {
                error = "frame '" + name + "' lacks '" + key + "'";
                return false;
            }
        }
        auto at = [&frame](const char* key, float fallback) {
            return fileFloat(frame.numberAt(key, fallback), fallback);
        };
        out.rect = Rect(at("x", 0), at("y", 0), at("width", 0), at("height", 0));
        out.offset = Vec2(at("offsetX", 0), at("offsetY", 0));
        // Some packers write the untrimmed size negated; only its magnitude means anything.
        out.sourceSize = Size(std::fabs(at("originalWidth", out.rect.size.width)),
                              std::fabs(at("originalHeight", out.rect.size.height)));
    } else if (format == 1 || format == 2) {
        if (!rectAt(frame, "frame", out.rect)) {
            error = "frame '" + name + "' has no valid 'frame' rectangle";
            return false;
        }
        pointAt(frame, "offset", out.offset);
        if (format == 2) out.rotated = frame.booleanAt("rotated", false);
        // Without an untrimmed size the frame counts as untrimmed, so a 30 by 20 rectangle gets a
        // source size of 30 by 20.
        if (!sizeAt(frame, "sourceSize", out.sourceSize)) out.sourceSize = out.rect.size;
    } else {
        if (!rectAt(frame, "textureRect", out.rect)) {
            error = "frame '" + name + "' has no valid 'textureRect' rectangle";
            return false;
        }
        pointAt(frame, "spriteOffset", out.offset);
        out.rotated = frame.booleanAt("textureRotated", false);
        if (!sizeAt(frame, "spriteSourceSize", out.sourceSize)) out.sourceSize = out.rect.size;
    }
    // Checked once for all formats; a zero width or height passes.
    if (out.rect.size.width < 0 || out.rect.size.height < 0) {
        error = "frame '" + name + "' has a negative size";
        return false;
    }
    return true;
}

}  // namespace

bool parseAtlas(const PlistValue& root, AtlasData& out, std::string& error) {
    out = AtlasData{};
    if (!root.isDict()) {
        error = "an atlas must be a dict";
        return false;
    }
    const PlistValue* frames = root.find("frames");
    if (frames == nullptr || !frames->isDict()) {
        error = "an atlas needs a 'frames' dict";
        return false;
    }
    // Stays 0 when there is no metadata or it gives no format, so such a file is read with the
    // plain number keys.
    double format = 0;
    if (const PlistValue* metadata = root.find("metadata")) {
        format = metadata->numberAt("format", 0);
        out.textureFile = metadata->stringAt("realTextureFileName");
        if (out.textureFile.empty()) out.textureFile = metadata->stringAt("textureFileName");
    }
    // Checked as written (NaN fails every comparison), before it is made an integer.
    if (!(format >= 0 && format <= 3 && format == std::floor(format))) {
        std::ostringstream shown;
        shown << format;
        error = "unsupported atlas format " + shown.str();
        return false;
    }
    for (const auto& [name, frame] : frames->dict()) {
        AtlasFrameData data;
        if (!readFrame(static_cast<int>(format), name, frame, data, error)) return false;
        if (format == 3) {
            if (const PlistValue* aliases = frame.find("aliases")) {
                for (const PlistValue& alias : aliases->array()) {
                    if (alias.string().empty()) continue;
                    // An alias shares everything but the name with its frame, and lands in the
                    // list ahead of it. Empty alias names are skipped.
                    AtlasFrameData copy = data;
                    copy.name = alias.string();
                    out.frames.push_back(std::move(copy));
                }
            }
        }
        out.frames.push_back(std::move(data));
    }
    return true;
}

}  // namespace rt
