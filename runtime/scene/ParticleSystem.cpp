#include "runtime/scene/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
// A particle's colour as the four bytes of its quad: each channel clamped to 0..1, scaled (by
// 255, alpha by the opacity) and rounded half up, all four in one conversion where the machine has
// vectors. Both ways give the same bytes: max and min clamp finite values exactly as comparisons
// do, and a NaN channel ends as 0 in both.
Color4B toBytes(float r, float g, float b, float a, float alphaScale) {
#if defined(__SSE2__)
    __m128 v = _mm_setr_ps(r, g, b, a);
    v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
    v = _mm_add_ps(_mm_mul_ps(v, _mm_setr_ps(255.0f, 255.0f, 255.0f, alphaScale)),
                   _mm_set1_ps(0.5f));
    const __m128i i32 = _mm_cvttps_epi32(v);
    const __m128i i16 = _mm_packs_epi32(i32, i32);
    const std::uint32_t packed =
        static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(i16, i16)));
    return {static_cast<std::uint8_t>(packed), static_cast<std::uint8_t>(packed >> 8),
            static_cast<std::uint8_t>(packed >> 16), static_cast<std::uint8_t>(packed >> 24)};
#else
    auto byte = [](float v) {
        const int i = static_cast<int>(v + 0.5f);
        return static_cast<std::uint8_t>(i);
    };
    return {byte(clamp01(r) * 255), byte(clamp01(g) * 255), byte(clamp01(b) * 255),
            byte(clamp01(a) * alphaScale)};
#endif
}

const Texture* defaultTexture() {
    Director* d = Director::current();
    return d ? d->resources().softDot() : nullptr;
}
}  // namespace

ParticleSystem::ParticleSystem(const ParticleDescription& description) : m_settings(description) {
    if (m_settings.texture == nullptr) m_settings.texture = defaultTexture();
    m_emissionRate = m_settings.emissionRate();
    reserveParticles(static_cast<std::size_t>(std::max(0.0f, m_settings.maxParticles)));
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

void ParticleSystem::reserveParticles(std::size_t capacity) {
    if (capacity <= m_capacity) return;
    const std::size_t stride = 2 * capacity;
    std::vector<float> columns(kFieldCount * stride);
    for (std::size_t f = 0; f < kFieldCount; ++f) {
        if (m_count > 0)
            std::memcpy(columns.data() + f * stride, column(static_cast<Field>(f)),
                        m_count * sizeof(float));
    }
    m_columns = std::move(columns);
    m_capacity = capacity;
    m_stride = stride;
    m_first = 0;
    // Survivors form at most one run more than half of the particles.
    m_runs.reserve(capacity + 2);
}

void ParticleSystem::setTotalParticles(int n) {
    const std::size_t total = static_cast<std::size_t>(std::max(0, n));
    m_settings.maxParticles = static_cast<float>(total);
    reserveParticles(total);
    // The newest go first.
    if (m_count > total) m_count = total;
}

void ParticleSystem::setAdditive(bool additive) {
    m_settings.blendFuncSource = 770;
    m_settings.blendFuncDestination = additive ? 1 : 771;
}

void ParticleSystem::resetSystem() {
    m_active = true;
    m_elapsed = 0;
    m_emitCounter = 0;
    m_count = 0;
    m_first = 0;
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
    float p[kFieldCount] = {};
    const Vec2 local{s.sourcePositionVarianceX * random11(),
                     s.sourcePositionVarianceY * random11()};
    const Vec2 origin = world.apply({0, 0});
    const Vec2 pos = world.apply(local);
    p[OriginX] = origin.x;
    p[OriginY] = origin.y;
    p[PosX] = pos.x;
    p[PosY] = pos.y;
    const float worldScale = std::sqrt(std::fabs(world.determinant()));

    p[Life] = std::max(0.0f, s.particleLifespan + s.particleLifespanVariance * random11());
    auto colour = [&](const Color4F& base, const Color4F& var) {
        return Color4F{clamp01(base.r + var.r * random11()), clamp01(base.g + var.g * random11()),
                       clamp01(base.b + var.b * random11()), clamp01(base.a + var.a * random11())};
    };
    const Color4F start = colour(s.startColor, s.startColorVariance);
    const Color4F end = colour(s.finishColor, s.finishColorVariance);
    p[ColorR] = start.r;
    p[ColorG] = start.g;
    p[ColorB] = start.b;
    p[ColorA] = start.a;
    const float life = std::max(p[Life], 1e-4f);
    p[DeltaR] = (end.r - start.r) / life;
    p[DeltaG] = (end.g - start.g) / life;
    p[DeltaB] = (end.b - start.b) / life;
    p[DeltaA] = (end.a - start.a) / life;

    const float startSize =
        std::max(0.0f, s.startParticleSize + s.startParticleSizeVariance * random11());
    p[ParticleSize] = startSize * worldScale;
    if (s.finishParticleSize >= 0) {
        const float endSize =
            std::max(0.0f, s.finishParticleSize + s.finishParticleSizeVariance * random11());
        p[DeltaSize] = (endSize - startSize) * worldScale / life;
    }
    const float rotStart = s.rotationStart + s.rotationStartVariance * random11();
    const float rotEnd = s.rotationEnd + s.rotationEndVariance * random11();
    p[Rotation] = rotStart;
    p[DeltaRotation] = (rotEnd - rotStart) / life;

    const float degrees = s.angle + s.angleVariance * random11();
    if (s.emitterType == ParticleDescription::Gravity) {
        const float speed = s.speed + s.speedVariance * random11();
        float sn, cs;
        dmath::sinCosDegrees(degrees, sn, cs);
        const Vec2 dir = applyLinear(world, {cs * speed, sn * speed});
        p[DirX] = dir.x;
        p[DirY] = dir.y;
        p[RadialAccel] = (s.radialAcceleration + s.radialAccelVariance * random11()) * worldScale;
        p[TangentialAccel] =
            (s.tangentialAcceleration + s.tangentialAccelVariance * random11()) * worldScale;
        if (s.rotationIsDir) p[Rotation] = -dmath::atan2(dir.y, dir.x) * 180 / kPi;
    } else {
        const float startRadius = s.maxRadius + s.maxRadiusVariance * random11();
        const float endRadius = s.minRadius + s.minRadiusVariance * random11();
        p[Radius] = startRadius * worldScale;
        p[DeltaRadius] = (endRadius - startRadius) * worldScale / life;
        p[Angle] = toRadians(degrees);
        p[DegreesPerSecond] = toRadians(s.rotatePerSecond + s.rotatePerSecondVariance * random11());
    }
    if (m_first + m_count == m_stride) {
        // The newest reached the end: the living go back to the start (at most once in
        // `capacity` births, since at most `capacity` live).
        for (std::size_t f = 0; f < kFieldCount; ++f) {
            float* to = m_columns.data() + f * m_stride;
            std::memmove(to, to + m_first, m_count * sizeof(float));
        }
        m_first = 0;
    }
    for (std::size_t f = 0; f < kFieldCount; ++f) column(static_cast<Field>(f))[m_count] = p[f];
    ++m_count;
}

void ParticleSystem::update(float dt) {
    const AffineTransform world = nodeToWorldTransform();
    // A count raised through settings() grows the storage once, here, not while emitting.
    reserveParticles(static_cast<std::size_t>(std::max(0.0f, m_settings.maxParticles)));
    const std::size_t capacity = static_cast<std::size_t>(std::max(0.0f, m_settings.maxParticles));
    if (m_active && m_emissionRate > 0) {
        const float rate = 1.0f / m_emissionRate;
        if (m_count < capacity) m_emitCounter += dt;
        while (m_count < capacity && m_emitCounter > rate) {
            emit(world);
            m_emitCounter -= rate;
        }
        m_elapsed += dt;
        if (m_settings.duration >= 0 && m_elapsed > m_settings.duration) stopSystem();
    }
    if (m_count == 0) return;

    // Every column is advanced for every particle in its own branch-free loop; those whose life
    // ran out are squeezed out afterwards, so the maths of a survivor is what it would be alone.
    float* life = column(Life);
    for (std::size_t i = 0; i < m_count; ++i) life[i] -= dt;
    if (m_settings.emitterType == ParticleDescription::Gravity)
        updateGravity(dt, world);
    else
        updateRadius(dt);
    advanceLooks(dt);
    squeezeOutDead();
}

void ParticleSystem::updateGravity(float dt, const AffineTransform& world) {
    const ParticleDescription& s = m_settings;
    const Vec2 gravity = applyLinear(world, {s.gravityX, s.gravityY});
    const std::size_t n = m_count;
    float* __restrict px = column(PosX);
    float* __restrict py = column(PosY);
    float* __restrict dx = column(DirX);
    float* __restrict dy = column(DirY);
    // Most flames and puffs have no pull towards or around their source: skip the square root
    // for all of them.
    const bool steered = s.radialAcceleration != 0 || s.radialAccelVariance != 0 ||
                         s.tangentialAcceleration != 0 || s.tangentialAccelVariance != 0;
    if (steered) {
        const float* __restrict ox = column(OriginX);
        const float* __restrict oy = column(OriginY);
        const float* __restrict ra = column(RadialAccel);
        const float* __restrict ta = column(TangentialAccel);
        for (std::size_t i = 0; i < n; ++i) {
            float rx = px[i] - ox[i], ry = py[i] - oy[i];
            const float len = std::sqrt(rx * rx + ry * ry);
            if (len > 0) {
                rx = rx / len;
                ry = ry / len;
            } else {
                rx = ry = 0;
            }
            // The tangent is the radial direction turned a quarter: (-ry, rx).
            const float ax = gravity.x + (rx * ra[i] + -ry * ta[i]);
            const float ay = gravity.y + (ry * ra[i] + rx * ta[i]);
            dx[i] += ax * dt;
            dy[i] += ay * dt;
            px[i] += dx[i] * dt;
            py[i] += dy[i] * dt;
        }
        return;
    }
    const float gx = gravity.x * dt, gy = gravity.y * dt;
    for (std::size_t i = 0; i < n; ++i) {
        dx[i] += gx;
        dy[i] += gy;
        px[i] += dx[i] * dt;
        py[i] += dy[i] * dt;
    }
}

void ParticleSystem::updateRadius(float dt) {
    const std::size_t n = m_count;
    float* __restrict px = column(PosX);
    float* __restrict py = column(PosY);
    const float* __restrict ox = column(OriginX);
    const float* __restrict oy = column(OriginY);
    float* __restrict angle = column(Angle);
    float* __restrict radius = column(Radius);
    const float* __restrict dps = column(DegreesPerSecond);
    const float* __restrict dr = column(DeltaRadius);
    for (std::size_t i = 0; i < n; ++i) {
        angle[i] += dps[i] * dt;
        radius[i] += dr[i] * dt;
        px[i] = ox[i] + -dmath::cos(angle[i]) * radius[i];
        py[i] = oy[i] + -dmath::sin(angle[i]) * radius[i];
    }
}

// Colour, size and spin: the same in both emitter modes.
void ParticleSystem::advanceLooks(float dt) {
    const std::size_t n = m_count;
    for (Field f : {ColorR, ColorG, ColorB, ColorA, Rotation}) {
        float* __restrict v = column(f);
        const float* __restrict dv = column(static_cast<Field>(
            f == Rotation ? DeltaRotation : static_cast<std::size_t>(f) + (DeltaR - ColorR)));
        for (std::size_t i = 0; i < n; ++i) v[i] += dv[i] * dt;
    }
    float* __restrict size = column(ParticleSize);
    const float* __restrict ds = column(DeltaSize);
    for (std::size_t i = 0; i < n; ++i) {
        const float v = size[i] + ds[i] * dt;
        size[i] = v > 0 ? v : 0;
    }
}

// The survivors keep their order (and the picture its layering). The oldest die first, so the
// dead lie mostly at the front: the survivors before the last death close up towards it, the
// younger ones after it stay where they are, and the living now start further on.
void ParticleSystem::squeezeOutDead() {
    const float* life = column(Life);
    const std::size_t n = m_count;
    std::size_t lastDead = n;
    for (std::size_t i = n; i-- > 0;) {
        if (life[i] <= 0) {
            lastDead = i;
            break;
        }
    }
    if (lastDead == n) return;
    // Runs of survivors before the last death, from the back.
    m_runs.clear();
    std::size_t dead = 0;
    for (std::size_t i = lastDead; i > 0;) {
        while (i > 0 && life[i - 1] <= 0) {
            --i;
            ++dead;
        }
        const std::size_t end = i;
        while (i > 0 && !(life[i - 1] <= 0)) --i;
        if (end > i) {
            m_runs.push_back(i);
            m_runs.push_back(end - i);
        }
    }
    ++dead;  // the last death itself
    for (std::size_t f = 0; f < kFieldCount; ++f) {
        float* v = column(static_cast<Field>(f));
        std::size_t to = lastDead + 1;
        for (std::size_t r = 0; r < m_runs.size(); r += 2) {
            to -= m_runs[r + 1];
            std::memmove(v + to, v + m_runs[r], m_runs[r + 1] * sizeof(float));
        }
    }
    m_first += dead;
    m_count -= dead;
}

// Every particle of a system goes out as one run of quads with the same texture and blend, which
// renderers draw as one batch.
void ParticleSystem::draw(RenderList& list, const AffineTransform&) {
    const Texture* tex = m_settings.texture;
    const BlendMode blend = m_settings.additive() ? BlendMode::Additive : BlendMode::Normal;
    const float alphaScale = static_cast<float>(opacity());
    const std::size_t base = list.size();
    RenderQuad* out = list.append(m_count);
    std::size_t written = 0;
    const float* px = column(PosX);
    const float* py = column(PosY);
    const float* size = column(ParticleSize);
    const float* rotation = column(Rotation);
    const float* cr = column(ColorR);
    const float* cg = column(ColorG);
    const float* cb = column(ColorB);
    const float* ca = column(ColorA);
    for (std::size_t i = 0; i < m_count; ++i) {
        const float half = size[i] / 2;
        if (half <= 0) continue;
        float cs = half, sn = 0;
        if (rotation[i] != 0) {
            dmath::sinCosDegrees(-rotation[i], sn, cs);
            cs *= half;
            sn *= half;
        }
        const float x = px[i], y = py[i];
        RenderQuad& q = out[written++];
        q.texture = tex;
        // Corners of a square turned by the particle's rotation (clockwise for positive).
        q.pos[0] = {x - cs + sn, y - sn - cs};
        q.pos[1] = {x + cs + sn, y + sn - cs};
        q.pos[2] = {x + cs - sn, y + sn + cs};
        q.pos[3] = {x - cs - sn, y - sn + cs};
        q.uv[0] = {0, 1};
        q.uv[1] = {1, 1};
        q.uv[2] = {1, 0};
        q.uv[3] = {0, 0};
        q.color = toBytes(cr[i], cg[i], cb[i], ca[i], alphaScale);
        q.blend = blend;
        q.soft = true;
    }
    list.trim(base + written);
}

}  // namespace rt
