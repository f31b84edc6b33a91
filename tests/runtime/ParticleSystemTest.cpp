#include <gtest/gtest.h>

#include "TestDirector.h"
#include "scene/ParticleSystem.h"

using namespace rt;

namespace {

// Still particles that live one second, fifty a second.
ParticleDescription stillDots() {
    ParticleDescription d;
    d.maxParticles = 50;
    d.particleLifespan = 1;
    d.speed = 0;
    d.startParticleSize = 4;
    d.finishColor = d.startColor;
    return d;
}

Vec2 centre(const RenderQuad& q) { return (q.pos[0] + q.pos[2]) * 0.5f; }

}  // namespace

TEST(ParticleSystem, ResetRestartsFromNothingAndStopLetsParticlesDieOut) {
    rttest::TestDirector td;
    Scene* scene = td.runEmpty();
    auto* ps = scene->addChild(std::make_unique<ParticleSystem>(stillDots()));
    td.frames(30);
    const std::size_t half = ps->particleCount();
    EXPECT_GT(half, 20u);
    EXPECT_LT(half, 30u);
    td.frames(60);
    EXPECT_LE(ps->particleCount(), 50u);
    EXPECT_GE(ps->particleCount(), 45u);

    ps->resetSystem();
    EXPECT_EQ(ps->particleCount(), 0u);
    td.frames(10);
    EXPECT_GT(ps->particleCount(), 0u);
    EXPECT_LT(ps->particleCount(), 12u);

    ps->stopSystem();
    EXPECT_FALSE(ps->isActive());
    const std::size_t before = ps->particleCount();
    td.frames(1);
    EXPECT_LE(ps->particleCount(), before) << "no new particles";
    td.frames(70);
    EXPECT_EQ(ps->particleCount(), 0u);
    td.director.render();
    EXPECT_EQ(td.director.renderList().size(), 0u);
}

TEST(ParticleSystem, EmittedParticlesStayInWorldSpaceWhenTheEmitterMoves) {
    rttest::TestDirector td;
    Scene* scene = td.runEmpty();
    Node* holder = scene->addChild(Node::create());
    holder->setPosition(100, 100);
    auto* ps = holder->addChild(std::make_unique<ParticleSystem>(stillDots()));
    td.frames(20);
    const std::size_t old = ps->particleCount();
    ASSERT_GT(old, 0u);
    holder->setPosition(400, 500);
    td.frames(1);
    td.director.render();
    const auto& quads = td.director.renderList().quads();
    ASSERT_GT(quads.size(), old);
    int left = 0, moved = 0;
    for (const RenderQuad& q : quads) {
        const Vec2 c = centre(q);
        if (std::fabs(c.x - 100) < 1e-3 && std::fabs(c.y - 100) < 1e-3) ++left;
        if (std::fabs(c.x - 400) < 1e-3 && std::fabs(c.y - 500) < 1e-3) ++moved;
    }
    EXPECT_GE(left, static_cast<int>(old) - 1);
    EXPECT_GE(moved, 1) << "new particles come from the new place";
    EXPECT_EQ(left + moved, static_cast<int>(quads.size()));
}

TEST(ParticleSystem, TwoSystemsWithTheSameSettingsDrawTheSame) {
    rttest::TestDirector td;
    Scene* scene = td.runEmpty();
    auto* a = scene->addChild(ParticleSystem::createFire());
    auto* b = scene->addChild(ParticleSystem::createFire());
    a->setPosition(200, 200);
    b->setPosition(200, 200);
    td.frames(45);
    ASSERT_EQ(a->particleCount(), b->particleCount());
    ASSERT_GT(a->particleCount(), 0u);
    td.director.render();
    const auto& quads = td.director.renderList().quads();
    const std::size_t n = a->particleCount();
    ASSERT_EQ(quads.size(), 2 * n);
    for (std::size_t i = 0; i < n; ++i) {
        for (int k = 0; k < 4; ++k) EXPECT_EQ(quads[i].pos[k], quads[n + i].pos[k]);
        EXPECT_EQ(quads[i].color.a, quads[n + i].color.a);
    }
    EXPECT_TRUE(a->isAdditive());
    EXPECT_EQ(quads[0].blend, BlendMode::Additive);
}
