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
    std::size_t particleCount() const { return m_particles.size(); }

    void onEnter() override;
    void update(float dt) override;

protected:
    void draw(RenderList& list, const AffineTransform& world) override;

private:
    struct Particle {
        Vec2 pos, dir, origin;
        float radialAccel = 0, tangentialAccel = 0;
        Color4F color, deltaColor;
        float size = 0, deltaSize = 0;
        float rotation = 0, deltaRotation = 0;
        float life = 0;
        float angle = 0, degreesPerSecond = 0, radius = 0, deltaRadius = 0;
    };

    float random11();
    void emit(const AffineTransform& world);
    // Colour, size and spin: the same in both emitter modes.
    static void advanceLooks(Particle& p, float dt) {
        p.color.r += p.deltaColor.r * dt;
        p.color.g += p.deltaColor.g * dt;
        p.color.b += p.deltaColor.b * dt;
        p.color.a += p.deltaColor.a * dt;
        const float size = p.size + p.deltaSize * dt;
        p.size = size > 0 ? size : 0;
        p.rotation += p.deltaRotation * dt;
    }

    ParticleDescription m_settings;
    float m_emissionRate = 0;
    std::vector<Particle> m_particles;
    Random m_random;
    float m_emitCounter = 0;
    float m_elapsed = 0;
    bool m_active = true;
};

}  // namespace rt
