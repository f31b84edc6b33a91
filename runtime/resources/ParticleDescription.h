#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/base/Color.h"
#include "runtime/render/Texture.h"
#include "runtime/resources/Plist.h"

namespace rt {

// Everything a particle description file says about an emitter. Angles are in degrees (90 is
// straight up), times in seconds, sizes and distances in design units.
struct ParticleDescription {
    enum EmitterType { Gravity = 0, Radius = 1 };

    int emitterType = Gravity;
    float maxParticles = 100;
    float duration = -1;  // -1: emits until stopped
    float particleLifespan = 1;
    float particleLifespanVariance = 0;
    float angle = 90;
    float angleVariance = 0;
    float sourcePositionX = 0;
    float sourcePositionY = 0;
    float sourcePositionVarianceX = 0;
    float sourcePositionVarianceY = 0;

    // Gravity mode.
    float gravityX = 0;
    float gravityY = 0;
    float speed = 0;
    float speedVariance = 0;
    float radialAcceleration = 0;
    float radialAccelVariance = 0;
    float tangentialAcceleration = 0;
    float tangentialAccelVariance = 0;
    bool rotationIsDir = false;

    // Radius mode.
    float maxRadius = 0;
    float maxRadiusVariance = 0;
    float minRadius = 0;
    float minRadiusVariance = 0;
    float rotatePerSecond = 0;
    float rotatePerSecondVariance = 0;

    float startParticleSize = 16;
    float startParticleSizeVariance = 0;
    float finishParticleSize = -1;  // -1: keeps the start size
    float finishParticleSizeVariance = 0;
    float rotationStart = 0;
    float rotationStartVariance = 0;
    float rotationEnd = 0;
    float rotationEndVariance = 0;

    // Components 0..1 (the files' startColorRed ... finishColorVarianceAlpha).
    Color4F startColor{1, 1, 1, 1};
    Color4F startColorVariance{0, 0, 0, 0};
    Color4F finishColor{1, 1, 1, 0};
    Color4F finishColorVariance{0, 0, 0, 0};

    int blendFuncSource = 770;       // SRC_ALPHA
    int blendFuncDestination = 771;  // ONE_MINUS_SRC_ALPHA

    std::string textureFileName;  // relative to the description's folder; empty: the built-in dot
    std::vector<std::uint8_t> textureImageBytes;  // the embedded picture, already unpacked
    std::string
        textureImageError;  // why embedded picture data could not be unpacked, if it could not

    // Set by the resource cache; null for a description built in code (use the cache's soft dot).
    const Texture* texture = nullptr;

    // Source SRC_ALPHA or ONE with destination ONE adds light instead of covering.
    bool additive() const {
        return blendFuncDestination == 1 && (blendFuncSource == 770 || blendFuncSource == 1);
    }
    // Particles per second when the code does not set a rate.
    float emissionRate() const {
        return particleLifespan > 0 ? maxParticles / particleLifespan : 0;
    }
};

// Reads a description dict; absent keys keep their defaults. False, with the reason, when `root`
// is not a dict or the sizes, count, lifespan or emission rate are past what a screen can show
// (sizes up to 2048 design units, 10000 particles, 60 s of life, 60000 particles a second).
bool parseParticleDescription(const PlistValue& root, ParticleDescription& out, std::string& error);

// Built-in presets; their empty texture name means the built-in soft round dot. Both blow
// towards the node's -x: turn the node by 90 degrees to stand them on the ground.
// A flame from a short line, orange fading to transparent dark red, additive.
ParticleDescription fireDescription();
// Dark puffs that widen and turn a light transparent grey, normal blending.
ParticleDescription smokeDescription();
// What a missing or broken description shows instead: a small fountain of magenta dots.
ParticleDescription fallbackParticleDescription();

}  // namespace rt
