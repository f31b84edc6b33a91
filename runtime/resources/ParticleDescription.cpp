#include "runtime/resources/ParticleDescription.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "runtime/base/FileNumber.h"
#include "runtime/resources/Inflate.h"

namespace rt {

namespace {

// An embedded picture is small; anything that unpacks past this is damaged or hostile.
constexpr std::size_t kMaxUnpacked = 64u * 1024u * 1024u;

// Unpacks gzip (what particle editors write) or zlib streams; the header decides which.
bool inflateBytes(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out,
                  std::string& error) {
    const bool gzip = in.size() >= 2 && in[0] == 0x1f && in[1] == 0x8b;
    std::string why;
    const bool ok = gzip ? inflateGzip(in.data(), in.size(), out, kMaxUnpacked, why)
                         : inflateZlib(in.data(), in.size(), out, kMaxUnpacked, why);
    if (!ok) {
        error = why.find("larger") != std::string::npos
                    ? "embedded picture unpacks too large"
                    : "embedded picture data is not a complete gzip stream";
        out.clear();
    }
    return ok;
}

// What a screen can show. A particle larger than a few screens, more of them than a frame can
// draw, or one living past a minute is no effect anyone sees, only a file gone wrong; refused
// rather than clamped, so that it shows as the broken asset it is.
constexpr double kMaxParticleSize = 2048;  // design units, about two screens
constexpr double kMaxParticleCount = 10000;
constexpr double kMaxLifespan = 60;         // seconds
constexpr double kMaxEmissionRate = 60000;  // particles a second, a thousand a frame

std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// A number that must lie in [lo, hi]. NaN keeps the default, as every damaged number does; any
// other value outside (infinities too) is an error naming the key.
bool readLimited(const PlistValue& root, const char* key, double lo, double hi, float& field,
                 std::string& error) {
    const double v = root.numberAt(key, field);
    if (std::isnan(v)) return true;
    if (!(v >= lo && v <= hi)) {
        error =
            std::string(key) + " " + number(v) + " is outside " + number(lo) + " to " + number(hi);
        return false;
    }
    field = static_cast<float>(v);
    return true;
}

void readColor(const PlistValue& root, const std::string& prefix, Color4F& c) {
    c.r = fileFloat(root.numberAt(prefix + "Red", c.r), c.r);
    c.g = fileFloat(root.numberAt(prefix + "Green", c.g), c.g);
    c.b = fileFloat(root.numberAt(prefix + "Blue", c.b), c.b);
    c.a = fileFloat(root.numberAt(prefix + "Alpha", c.a), c.a);
}

}  // namespace

bool parseParticleDescription(const PlistValue& root, ParticleDescription& out,
                              std::string& error) {
    out = ParticleDescription{};
    if (!root.isDict()) {
        error = "a particle description must be a dict";
        return false;
    }
    auto num = [&](const char* key, float& field) {
        field = fileFloat(root.numberAt(key, field), field);
    };
    // Blend factors are small GL enums; anything else falls to the default below.
    auto blend = [&](const char* key, int fallback) {
        const int v = fileInt(root.numberAt(key, fallback), -1, 0x10000, fallback);
        return v < 0 || v > 0xFFFF ? fallback : v;
    };
    out.emitterType =
        fileInt(root.numberAt("emitterType", out.emitterType), -1, 2, ParticleDescription::Gravity);
    const bool inRange =
        readLimited(root, "maxParticles", 0, kMaxParticleCount, out.maxParticles, error) &&
        readLimited(root, "particleLifespan", 0, kMaxLifespan, out.particleLifespan, error) &&
        readLimited(root, "particleLifespanVariance", -kMaxLifespan, kMaxLifespan,
                    out.particleLifespanVariance, error) &&
        readLimited(root, "startParticleSize", 0, kMaxParticleSize, out.startParticleSize, error) &&
        readLimited(root, "startParticleSizeVariance", -kMaxParticleSize, kMaxParticleSize,
                    out.startParticleSizeVariance, error) &&
        readLimited(root, "finishParticleSize", -1, kMaxParticleSize, out.finishParticleSize,
                    error) &&
        readLimited(root, "finishParticleSizeVariance", -kMaxParticleSize, kMaxParticleSize,
                    out.finishParticleSizeVariance, error);
    if (!inRange) {
        error = "particle description out of range: " + error;
        return false;
    }
    if (out.emissionRate() > kMaxEmissionRate) {
        error = "particle description out of range: " + number(out.maxParticles) +
                " particles living " + number(out.particleLifespan) + " s emit " +
                number(out.emissionRate()) + " a second, more than " + number(kMaxEmissionRate);
        return false;
    }
    num("duration", out.duration);
    num("angle", out.angle);
    num("angleVariance", out.angleVariance);
    num("sourcePositionx", out.sourcePositionX);
    num("sourcePositiony", out.sourcePositionY);
    num("sourcePositionVariancex", out.sourcePositionVarianceX);
    num("sourcePositionVariancey", out.sourcePositionVarianceY);
    num("gravityx", out.gravityX);
    num("gravityy", out.gravityY);
    num("speed", out.speed);
    num("speedVariance", out.speedVariance);
    num("radialAcceleration", out.radialAcceleration);
    num("radialAccelVariance", out.radialAccelVariance);
    num("tangentialAcceleration", out.tangentialAcceleration);
    num("tangentialAccelVariance", out.tangentialAccelVariance);
    out.rotationIsDir = root.booleanAt("rotationIsDir", out.rotationIsDir);
    num("maxRadius", out.maxRadius);
    num("maxRadiusVariance", out.maxRadiusVariance);
    num("minRadius", out.minRadius);
    num("minRadiusVariance", out.minRadiusVariance);
    num("rotatePerSecond", out.rotatePerSecond);
    num("rotatePerSecondVariance", out.rotatePerSecondVariance);
    num("rotationStart", out.rotationStart);
    num("rotationStartVariance", out.rotationStartVariance);
    num("rotationEnd", out.rotationEnd);
    num("rotationEndVariance", out.rotationEndVariance);
    readColor(root, "startColor", out.startColor);
    readColor(root, "startColorVariance", out.startColorVariance);
    readColor(root, "finishColor", out.finishColor);
    readColor(root, "finishColorVariance", out.finishColorVariance);
    out.blendFuncSource = blend("blendFuncSource", out.blendFuncSource);
    out.blendFuncDestination = blend("blendFuncDestination", out.blendFuncDestination);
    if (out.emitterType != ParticleDescription::Gravity &&
        out.emitterType != ParticleDescription::Radius) {
        out.emitterType = ParticleDescription::Gravity;
    }
    out.textureFileName = root.stringAt("textureFileName");

    if (const PlistValue* embedded = root.find("textureImageData")) {
        std::vector<std::uint8_t> packed;
        bool decoded = true;
        if (embedded->type() == PlistValue::Type::Data) {
            packed = embedded->data();
        } else {
            decoded = decodeBase64(embedded->string(), packed);
        }
        static const std::uint8_t kPngSignature[4] = {0x89, 'P', 'N', 'G'};
        if (!decoded) {
            out.textureImageError = "textureImageData is not valid base64";
        } else if (packed.empty()) {
            // An empty entry is what editors write when the picture is a separate file.
        } else if (packed.size() >= 4 && std::memcmp(packed.data(), kPngSignature, 4) == 0) {
            out.textureImageBytes = std::move(packed);  // stored unpacked; take it as it is
        } else if (!inflateBytes(packed, out.textureImageBytes, out.textureImageError)) {
            out.textureImageBytes.clear();
        }
    }
    return true;
}

// Both presets blow towards the node's -x, so a node turned a quarter clockwise (rotation 90)
// stands them upright: that is how a fire is set on the ground, and the short source line then
// lies across the flame. Their counts leave room for 1500 particles a second living half a second.
ParticleDescription fireDescription() {
    ParticleDescription d;
    d.emitterType = ParticleDescription::Gravity;
    d.maxParticles = 800;
    d.duration = -1;
    d.particleLifespan = 0.9f;
    d.particleLifespanVariance = 0.12f;
    // Leans a little against a pull along the node's -y, so a flame drawn back by it curls over
    // its base instead of streaming off to one side.
    d.angle = 170;
    d.angleVariance = 9;
    d.sourcePositionVarianceX = 3;
    d.sourcePositionVarianceY = 24;
    d.speed = 185;
    d.speedVariance = 35;
    d.startParticleSize = 46;
    d.startParticleSizeVariance = 12;
    d.finishParticleSize = 12;
    d.finishParticleSizeVariance = 4;
    // Faint alone, so that where many overlap the light adds up to a yellow-white core with
    // orange edges and dark red tips.
    d.startColor = {1.0f, 0.42f, 0.08f, 0.14f};
    d.startColorVariance = {0.0f, 0.05f, 0.03f, 0.03f};
    d.finishColor = {0.9f, 0.15f, 0.03f, 0.0f};
    d.blendFuncSource = 770;
    d.blendFuncDestination = 1;
    return d;
}

ParticleDescription smokeDescription() {
    ParticleDescription d;
    d.emitterType = ParticleDescription::Gravity;
    d.maxParticles = 800;
    d.duration = -1;
    d.particleLifespan = 1.6f;
    d.particleLifespanVariance = 0.12f;
    d.angle = 180;
    d.angleVariance = 8;
    d.sourcePositionVarianceX = 4;
    d.sourcePositionVarianceY = 20;
    // A low, thick cloud: given half a second of life it rises about a hundred units, so what
    // stands behind a burning car stays in view above it.
    d.speed = 140;
    d.speedVariance = 30;
    d.startParticleSize = 40;
    d.startParticleSizeVariance = 10;
    d.finishParticleSize = 84;
    d.finishParticleSizeVariance = 16;
    d.startColor = {0.12f, 0.12f, 0.13f, 0.8f};
    d.startColorVariance = {0.03f, 0.03f, 0.03f, 0.0f};
    d.finishColor = {0.62f, 0.62f, 0.64f, 0.0f};
    d.finishColorVariance = {0.04f, 0.04f, 0.04f, 0.0f};
    d.blendFuncSource = 770;
    d.blendFuncDestination = 771;
    return d;
}

ParticleDescription fallbackParticleDescription() {
    ParticleDescription d;
    d.maxParticles = 30;
    d.duration = -1;
    d.particleLifespan = 1.0f;
    d.particleLifespanVariance = 0.2f;
    d.angle = 90;
    d.angleVariance = 20;
    d.gravityY = -300;
    d.speed = 220;
    d.speedVariance = 30;
    d.startParticleSize = 14;
    d.finishParticleSize = 8;
    d.startColor = {1, 0, 1, 1};
    d.finishColor = {1, 0, 1, 0.6f};
    return d;
}

}  // namespace rt
