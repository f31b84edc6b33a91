#include "runtime/scene/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "runtime/app/Director.h"
#include "runtime/base/DetMath.h"
#include "runtime/resources/ResourceCache.h"

namespace rt {

namespace {
constexpr float kPi = 3.14159265358979323846f;
float toRadians(float deg) {
    return deg * kPi / 180.0f;
}
Vec2 applyLinear(const AffineTransform& t, Vec2 v) {
    return {t.a * v.x + t.c * v.y, t.b * v.x + t.d * v.y};
}
float clamp01(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}
// Rounds half away from zero like lround, for the 0..255 range, without a library call.
std::uint8_t toByte(float v) {
    return static_cast<std::uint8_t>(static_cast<int>(v + 0.5f));
}

const Texture* defaultTexture() {
    Director* d = Director::current();
    return d ? d->resources().softDot() : nullptr;
}
}  // namespace

ParticleSystem::ParticleSystem(const ParticleDescription& description) : m_settings(description) {
    if (m_settings.texture == nullptr) m_settings.texture = defaultTexture();
    m_emissionRate = m_settings.emissionRate();
    m_particles.reserve(static_cast<std::size_t>(std::max(0.0f, m_settings.maxParticles)));
    setAnchorPoint({0, 0});
}

std::unique_ptr<ParticleSystem> ParticleSystem::create(const std::string& plistPath) {
    Director* d = Director::current();
    if (d == nullptr) return std::make_unique<ParticleSystem>(ParticleDescription{});
    auto p = std::make_unique<ParticleSystem>(*d->resources().particleDescription(plistPath));
    // Placing the node sets the emitter; the description's own position is where it starts.
    p->setPosition(p->m_settings.sourcePositionX, p->m_settings.sourcePositionY);
    return p;
}

std::unique_ptr<ParticleSystem> ParticleSystem::createFire() {
    return std::make_unique<ParticleSystem>(fireDescription());
}

std::unique_ptr<ParticleSystem> ParticleSystem::createSmoke() {
    return std::make_unique<ParticleSystem>(smokeDescription());
}

void ParticleSystem::setTotalParticles(int n) {
    m_settings.maxParticles = static_cast<float>(std::max(0, n));
    m_particles.reserve(static_cast<std::size_t>(n > 0 ? n : 0));
    if (m_particles.size() > static_cast<std::size_t>(std::max(0, n)))
        m_particles.resize(static_cast<std::size_t>(std::max(0, n)));
}

void ParticleSystem::setAdditive(bool additive) {
    m_settings.blendFuncSource = 770;
    m_settings.blendFuncDestination = additive ? 1 : 771;
}

void ParticleSystem::resetSystem() {
    m_active = true;
    m_elapsed = 0;
    m_emitCounter = 0;
    m_particles.clear();
}

void ParticleSystem::stopSystem() {
    m_active = false;
    m_elapsed = m_settings.duration;
    m_emitCounter = 0;
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdate();
}

float ParticleSystem::random11() {
    return static_cast<float>(static_cast<double>(m_random.next()) / 1073741824.0 - 1.0);
}

void ParticleSystem::emit(const AffineTransform& world) {
    const ParticleDescription& s = m_settings;
    Particle p;
    const Vec2 local{s.sourcePositionVarianceX * random11(),
                     s.sourcePositionVarianceY * random11()};
    p.origin = world.apply({0, 0});
    p.pos = world.apply(local);
    const float worldScale = std::sqrt(std::fabs(world.determinant()));

    p.life = std::max(0.0f, s.particleLifespan + s.particleLifespanVariance * random11());
    auto colour = [&](const Color4F& base, const Color4F& var) {
        return Color4F{clamp01(base.r + var.r * random11()), clamp01(base.g + var.g * random11()),
                       clamp01(base.b + var.b * random11()), clamp01(base.a + var.a * random11())};
    };
    const Color4F start = colour(s.startColor, s.startColorVariance);
    const Color4F end = colour(s.finishColor, s.finishColorVariance);
    p.color = start;
    const float life = std::max(p.life, 1e-4f);
    p.deltaColor = {(end.r - start.r) / life, (end.g - start.g) / life, (end.b - start.b) / life,
                    (end.a - start.a) / life};

    const float startSize =
        std::max(0.0f, s.startParticleSize + s.startParticleSizeVariance * random11());
    p.size = startSize * worldScale;
    if (s.finishParticleSize >= 0) {
        const float endSize =
            std::max(0.0f, s.finishParticleSize + s.finishParticleSizeVariance * random11());
        p.deltaSize = (endSize - startSize) * worldScale / life;
    }
    const float rotStart = s.rotationStart + s.rotationStartVariance * random11();
    const float rotEnd = s.rotationEnd + s.rotationEndVariance * random11();
    p.rotation = rotStart;
    p.deltaRotation = (rotEnd - rotStart) / life;

    const float degrees = s.angle + s.angleVariance * random11();
    if (s.emitterType == ParticleDescription::Gravity) {
        const float speed = s.speed + s.speedVariance * random11();
        float sn, cs;
        dmath::sinCosDegrees(degrees, sn, cs);
        p.dir = applyLinear(world, {cs * speed, sn * speed});
        p.radialAccel = (s.radialAcceleration + s.radialAccelVariance * random11()) * worldScale;
        p.tangentialAccel =
            (s.tangentialAcceleration + s.tangentialAccelVariance * random11()) * worldScale;
        if (s.rotationIsDir) p.rotation = -dmath::atan2(p.dir.y, p.dir.x) * 180 / kPi;
    } else {
        const float startRadius = s.maxRadius + s.maxRadiusVariance * random11();
        const float endRadius = s.minRadius + s.minRadiusVariance * random11();
        p.radius = startRadius * worldScale;
        p.deltaRadius = (endRadius - startRadius) * worldScale / life;
        p.angle = toRadians(degrees);
        p.degreesPerSecond = toRadians(s.rotatePerSecond + s.rotatePerSecondVariance * random11());
    }
    m_particles.push_back(p);
}

void ParticleSystem::update(float dt) {
    const AffineTransform world = nodeToWorldTransform();
    const std::size_t capacity = static_cast<std::size_t>(std::max(0.0f, m_settings.maxParticles));
    // A count raised through settings() grows the storage once, here, not while emitting.
    if (m_particles.capacity() < capacity) m_particles.reserve(capacity);
    if (m_active && m_emissionRate > 0) {
        const float rate = 1.0f / m_emissionRate;
        if (m_particles.size() < capacity) m_emitCounter += dt;
        while (m_particles.size() < capacity && m_emitCounter > rate) {
            emit(world);
            m_emitCounter -= rate;
        }
        m_elapsed += dt;
        if (m_settings.duration >= 0 && m_elapsed > m_settings.duration) stopSystem();
    }

    // One pass over the packed array per frame; the dead are squeezed out in the same pass, so
    // the survivors keep their order (and the picture its layering).
    Particle* const data = m_particles.data();
    const std::size_t count = m_particles.size();
    std::size_t alive = 0;
    if (m_settings.emitterType == ParticleDescription::Gravity) {
        const Vec2 gravity = applyLinear(world, {m_settings.gravityX, m_settings.gravityY});
        const ParticleDescription& s = m_settings;
        // Most flames and puffs have no pull towards or around their source: skip the square
        // root for all of them.
        const bool steered = s.radialAcceleration != 0 || s.radialAccelVariance != 0 ||
                             s.tangentialAcceleration != 0 || s.tangentialAccelVariance != 0;
        for (std::size_t i = 0; i < count; ++i) {
            Particle p = data[i];
            p.life -= dt;
            if (p.life <= 0) continue;
            Vec2 accel = gravity;
            if (steered) {
                Vec2 radial = p.pos - p.origin;
                const float len = radial.length();
                radial = len > 0 ? radial / len : Vec2{};
                const Vec2 tangential{-radial.y, radial.x};
                accel += radial * p.radialAccel + tangential * p.tangentialAccel;
            }
            p.dir += accel * dt;
            p.pos += p.dir * dt;
            advanceLooks(p, dt);
            data[alive++] = p;
        }
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            Particle p = data[i];
            p.life -= dt;
            if (p.life <= 0) continue;
            p.angle += p.degreesPerSecond * dt;
            p.radius += p.deltaRadius * dt;
            p.pos =
                p.origin + Vec2{-dmath::cos(p.angle) * p.radius, -dmath::sin(p.angle) * p.radius};
            advanceLooks(p, dt);
            data[alive++] = p;
        }
    }
    m_particles.resize(alive);
}

// Every particle of a system goes out as one run of quads with the same texture and blend, which
// renderers draw as one batch.
void ParticleSystem::draw(RenderList& list, const AffineTransform&) {
    const Texture* tex = m_settings.texture;
    const BlendMode blend = m_settings.additive() ? BlendMode::Additive : BlendMode::Normal;
    const float alphaScale = static_cast<float>(opacity());
    const std::size_t base = list.size();
    RenderQuad* out = list.append(m_particles.size());
    std::size_t written = 0;
    for (const Particle& p : m_particles) {
        const float half = p.size / 2;
        if (half <= 0) continue;
        float cs = half, sn = 0;
        if (p.rotation != 0) {
            dmath::sinCosDegrees(-p.rotation, sn, cs);
            cs *= half;
            sn *= half;
        }
        RenderQuad& q = out[written++];
        q.texture = tex;
        // Corners of a square turned by the particle's rotation (clockwise for positive).
        q.pos[0] = {p.pos.x - cs + sn, p.pos.y - sn - cs};
        q.pos[1] = {p.pos.x + cs + sn, p.pos.y + sn - cs};
        q.pos[2] = {p.pos.x + cs - sn, p.pos.y + sn + cs};
        q.pos[3] = {p.pos.x - cs - sn, p.pos.y - sn + cs};
        q.uv[0] = {0, 1};
        q.uv[1] = {1, 1};
        q.uv[2] = {1, 0};
        q.uv[3] = {0, 0};
        q.color = {toByte(clamp01(p.color.r) * 255), toByte(clamp01(p.color.g) * 255),
                   toByte(clamp01(p.color.b) * 255), toByte(clamp01(p.color.a) * alphaScale)};
        q.blend = blend;
        q.soft = true;
    }
    list.trim(base + written);
}

}  // namespace rt
