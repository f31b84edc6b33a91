#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/render/RenderList.h"
#include "runtime/resources/ParticleDescription.h"
#include "runtime/scene/Node.h"
#include "runtime/services/Random.h"

namespace rt {

// Emits particles from its position. Once emitted, a particle lives in world space: moving the
// emitter leaves it behind. The node's world scale and rotation apply to what it emits.
class ParticleSystem : public Node {
public:
    explicit ParticleSystem(const ParticleDescription& description);
    static std::unique_ptr<ParticleSystem> create(const std::string& plistPath);
    static std::unique_ptr<ParticleSystem> createFire();
    static std::unique_ptr<ParticleSystem> createSmoke();

    // The settings in force; change them freely (a running system picks changes up at once).
    ParticleDescription& settings() { return m_settings; }
    const ParticleDescription& settings() const { return m_settings; }
    void setEmissionRate(float perSecond) { m_emissionRate = perSecond; }
    float emissionRate() const { return m_emissionRate; }
    void setTotalParticles(int n);
    void setAdditive(bool additive);
    bool isAdditive() const { return m_settings.additive(); }

    // Starts again from the beginning: clears what is alive and emits anew.
    void resetSystem();
    // Stops emitting; what is alive plays out.
    void stopSystem();
    bool isActive() const { return m_active; }
    std::size_t particleCount() const { return m_count; }

    void onEnter() override;
    void update(float dt) override;

protected:
    void draw(RenderList& list, const AffineTransform& world) override;

private:
    // A particle's fields, each a column of the system's storage. Both emitter modes keep their
    // own columns, so a mode changed through settings() finds the other mode's fields as a new
    // particle has them (zero).
    enum Field : std::size_t {
        PosX,
        PosY,
        Life,
        ColorR,
        ColorG,
        ColorB,
        ColorA,
        DeltaR,
        DeltaG,
        DeltaB,
        DeltaA,
        ParticleSize,
        DeltaSize,
        Rotation,
        DeltaRotation,
        OriginX,
        OriginY,
        // gravity mode
        DirX,
        DirY,
        RadialAccel,
        TangentialAccel,
        // radius mode
        Angle,
        DegreesPerSecond,
        Radius,
        DeltaRadius,
        kFieldCount
    };

    float random11();
    void emit(const AffineTransform& world);
    // Room for `capacity` particles without allocating while emitting; what is alive stays.
    void reserveParticles(std::size_t capacity);
    // The first living particle's field; the living follow it.
    float* column(Field f) { return m_columns.data() + f * m_stride + m_first; }
    const float* column(Field f) const { return m_columns.data() + f * m_stride + m_first; }
    void updateGravity(float dt, const AffineTransform& world);
    void updateRadius(float dt);
    void advanceLooks(float dt);
    void squeezeOutDead();

    ParticleDescription m_settings;
    float m_emissionRate = 0;
    // kFieldCount columns of m_stride floats each (twice the capacity); m_count of each, from
    // m_first on, are alive, in the order they were emitted. The living slide towards the end as
    // the oldest die (those before the last death move up over the dead; the younger stay put)
    // and go back to the start when the newest reach the end.
    std::vector<float> m_columns;
    std::size_t m_capacity = 0;
    std::size_t m_stride = 0;
    std::size_t m_first = 0;
    std::size_t m_count = 0;
    // Runs of survivors (start, length) found while squeezing out the dead, kept between frames.
    std::vector<std::size_t> m_runs;
    Random m_random;
    float m_emitCounter = 0;
    float m_elapsed = 0;
    bool m_active = true;
};

}  // namespace rt
