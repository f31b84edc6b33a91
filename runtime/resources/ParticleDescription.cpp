#include "runtime/resources/ParticleDescription.h"

#ifdef ORVANTIDE_OWN_CODECS
#include "runtime/resources/Inflate.h"
#else
#include <zlib.h>
#endif

#include <climits>
#include <cstring>

#include "runtime/base/FileNumber.h"

namespace rt {

namespace {

// An embedded picture is small; anything that unpacks past this is damaged or hostile.
constexpr std::size_t kMaxUnpacked = 64u * 1024u * 1024u;

// Unpacks gzip (what particle editors write) or zlib streams; the header decides which.
#ifdef ORVANTIDE_OWN_CODECS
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
#else
bool inflateBytes(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& out,
                  std::string& error) {
    out.clear();
    z_stream s;
    std::memset(&s, 0, sizeof(s));
    if (inflateInit2(&s, 32 + MAX_WBITS) != Z_OK) {
        error = "cannot start zlib";
        return false;
    }
    s.next_in = const_cast<Bytef*>(in.data());
    s.avail_in = static_cast<uInt>(in.size());
    std::uint8_t chunk[16384];
    int status = Z_OK;
    while (status == Z_OK) {
        s.next_out = chunk;
        s.avail_out = sizeof(chunk);
        status = inflate(&s, Z_NO_FLUSH);
        if (status != Z_OK && status != Z_STREAM_END) break;
        out.insert(out.end(), chunk, chunk + (sizeof(chunk) - s.avail_out));
        if (out.size() > kMaxUnpacked) {
            status = Z_MEM_ERROR;
            break;
        }
        if (status == Z_OK && s.avail_in == 0 && s.avail_out != 0) {
            status = Z_BUF_ERROR;  // the stream ended early
            break;
        }
    }
    inflateEnd(&s);
    if (status != Z_STREAM_END) {
        error = status == Z_MEM_ERROR ? "embedded picture unpacks too large"
                                      : "embedded picture data is not a complete gzip stream";
        out.clear();
        return false;
    }
    return true;
}
#endif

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
    num("maxParticles", out.maxParticles);
    num("duration", out.duration);
    num("particleLifespan", out.particleLifespan);
    num("particleLifespanVariance", out.particleLifespanVariance);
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
    num("startParticleSize", out.startParticleSize);
    num("startParticleSizeVariance", out.startParticleSizeVariance);
    num("finishParticleSize", out.finishParticleSize);
    num("finishParticleSizeVariance", out.finishParticleSizeVariance);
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
    if (!(out.maxParticles >= 0)) out.maxParticles = 0;
    if (out.maxParticles > 100000) out.maxParticles = 100000;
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
