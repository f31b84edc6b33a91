/*
 * Keeps one particle system on a layer and restarts it, with a sound, for each burst.
 */
#include "game/kit/StarBurst.h"

#include "runtime/app/Director.h"
#include "runtime/services/Audio.h"

namespace orv {

void StarBurst::create(rt::Node* layer, const Params& params) {
    auto stars = rt::ParticleSystem::create("particles/star.plist");
    stars->setPosition(params.at);
    stars->setScale(params.scale);
    m_stars = layer->addChild(std::move(stars), params.z);
    // Stopped at once, so the system waits for the first burst.
    m_stars->stopSystem();
}

void StarBurst::burst() {
    rt::director().audio().playEffect("sounds/sparkle.wav");
    if (m_stars != nullptr) m_stars->resetSystem();
}

}  // namespace orv
