/*
 * Runs particle systems inside a small test scene and checks them by particle count or by the
 * quads they draw. Each test adds a system to the scene, steps time with td.frames, calls
 * director.render to fill the render list, and then reads that list. The render call has to follow
 * the last step, or the quads would not show the state being checked. The expected counts fit
 * frames of a sixtieth of a second, so 30 frames stand for half a second.
 */
#include <gtest/gtest.h>

#include "TestDirector.h"
#include "runtime/scene/ParticleSystem.h"

using namespace rt;

namespace {

// Still particles that live one second, fifty a second.
ParticleDescription stillDots() {
    // The rate is not set directly: it follows from maxParticles divided by particleLifespan, 50 /
    // 1. Changing either one changes how many particles a second appear.
    ParticleDescription d;
    d.maxParticles = 50;
    d.particleLifespan = 1;
    d.speed = 0;
    d.startParticleSize = 4;
    d.finishColor = d.startColor;
    return d;
}

// Corners 0 and 2 lie opposite each other, so their midpoint is the centre however the quad is
// turned. Corners (98, 98) and (102, 102) give (100, 100).
Vec2 centre(const RenderQuad& q) {
    return (q.pos[0] + q.pos[2]) * 0.5f;
}

}  // namespace

TEST(ParticleSystem, ResetRestartsFromNothingAndStopLetsParticlesDieOut) {
    rttest::TestDirector td;
    Scene* scene = td.runEmpty();
    auto* ps = scene->addChild(std::make_unique<ParticleSystem>(stillDots()));
    // Half a second at 50 a second is about 25 particles, none old enough to have died.
    td.frames(30);
    const std::size_t half = ps->particleCount();
    EXPECT_GT(half, 20u);
    EXPECT_LT(half, 30u);
    // Now 1.5 seconds have passed, longer than one lifespan, so births and deaths balance just
    // under the limit of 50.
    td.frames(60);
    EXPECT_LE(ps->particleCount(), 50u);
    EXPECT_GE(ps->particleCount(), 45u);

    // Resetting empties the system at once but leaves it emitting: ten frames later about 8
    // particles are expected, from 50 * 10 / 60.
    ps->resetSystem();
    EXPECT_EQ(ps->particleCount(), 0u);
    td.frames(10);
    EXPECT_GT(ps->particleCount(), 0u);
    EXPECT_LT(ps->particleCount(), 12u);

    // Stopping ends emission only; particles already alive live out their time. The count right
    // after may therefore stay the same or drop, but must not rise.
    ps->stopSystem();
    EXPECT_FALSE(ps->isActive());
    const std::size_t before = ps->particleCount();
    td.frames(1);
    EXPECT_LE(ps->particleCount(), before) << "no new particles";
    // With the frame before, 71 frames pass, more than the 60 that a one-second life takes, so
    // even the youngest particle is gone.
    td.frames(70);
    EXPECT_EQ(ps->particleCount(), 0u);
    td.director.render();
    EXPECT_EQ(td.director.renderList().size(), 0u);
}

TEST(ParticleSystem, EmittedParticlesStayInWorldSpaceWhenTheEmitterMoves) {
    rttest::TestDirector td;
    Scene* scene = td.runEmpty();
    // The emitter hangs under a holder and only the holder is moved. The system's own position
    // never changes, so new particles follow only if the parent's transform is taken into account.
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
    // Requires a birth within this single frame; without one there would be nothing to show where
    // new particles appear.
    ASSERT_GT(quads.size(), old);
    int left = 0, moved = 0;
    for (const RenderQuad& q : quads) {
        const Vec2 c = centre(q);
        if (std::fabs(c.x - 100) < 1e-3 && std::fabs(c.y - 100) < 1e-3) ++left;
        if (std::fabs(c.x - 400) < 1e-3 && std::fabs(c.y - 500) < 1e-3) ++moved;
    }
    EXPECT_GE(left, static_cast<int>(old) - 1);
    EXPECT_GE(moved, 1) << "new particles come from the new place";
    // Each quad must sit at the old place or the new one. A particle dragged along part of the way
    // would be counted in neither group and break the sum.
    EXPECT_EQ(left + moved, static_cast<int>(quads.size()));
}

// Holds only if each system draws its random numbers from a repeatable sequence of its own; one
// sequence shared by both would give them different particles.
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
    // The first n quads belong to a and the next n to b, so quad i is paired with quad n + i.
    // Corners are compared exactly, with no tolerance.
    for (std::size_t i = 0; i < n; ++i) {
        for (int k = 0; k < 4; ++k) EXPECT_EQ(quads[i].pos[k], quads[n + i].pos[k]);
        EXPECT_EQ(quads[i].color.a, quads[n + i].color.a);
    }
    EXPECT_TRUE(a->isAdditive());
    EXPECT_EQ(quads[0].blend, BlendMode::Additive);
}

namespace {

struct Spread {
    // The limits start inside out, so the first quad replaces both. With no quads they keep these
    // values and meanY stays 0.
    float minX = 1e9f, maxX = -1e9f, meanY = 0;
    std::size_t quads = 0;
};

// Where the quads of a render list lie, and whether they form one run of one texture and blend.
Spread spreadOf(const RenderList& list, bool& oneRun) {
    Spread s;
    oneRun = true;
    const auto& quads = list.quads();
    for (const RenderQuad& q : quads) {
        const Vec2 c = centre(q);
        s.minX = std::min(s.minX, c.x);
        s.maxX = std::max(s.maxX, c.x);
        // Holds a plain sum until the division after the loop, which is skipped for an empty list
        // to avoid dividing by zero.
        s.meanY += c.y;
        if (q.texture != quads.front().texture || q.blend != quads.front().blend) oneRun = false;
    }
    s.quads = quads.size();
    if (s.quads > 0) s.meanY /= static_cast<float>(s.quads);
    return s;
}

}  // namespace

// A fire and its smoke as a scene stands them on a burning car: turned by 90 degrees, half a
// second of life at 1500 a second, the fire pulled by (0, -200).
TEST(ParticleSystem, FireAndSmokePresetsTurnedAQuarterStandUpright) {
    struct Case {
        const char* name;
        bool fire;
    };
    for (const Case c : {Case{"fire", true}, Case{"smoke", false}}) {
        SCOPED_TRACE(c.name);
        rttest::TestDirector td;
        Scene* scene = td.runEmpty();
        auto* ps =
            scene->addChild(c.fire ? ParticleSystem::createFire() : ParticleSystem::createSmoke());
        // A reference to the system's own settings, so the edits below act on the system already
        // in the scene, before its first frame.
        ParticleDescription& s = ps->settings();
        s.particleLifespan = 0.5f;
        s.duration = -1;
        s.startParticleSize = 50;
        if (c.fire) {
            s.gravityX = 0;
            s.gravityY = -200;
            s.finishParticleSize = 10;
        } else {
            s.gravityX = s.gravityY = 0;
            s.startColor = {0, 0, 0, 1};
            s.finishColor = {166 / 255.0f, 166 / 255.0f, 166 / 255.0f, 1};
        }
        ps->setEmissionRate(1500);
        ps->setRotation(90);
        ps->setScale(1.5f);
        ps->setAnchorPoint({0.5f, 0});
        ps->setPosition(300, 400);
        // Three lifespans pass, enough for a steady state: 1500 a second times 0.5 seconds is
        // about 750 alive, inside the bounds below.
        td.frames(90);
        EXPECT_GT(ps->particleCount(), 650u);
        EXPECT_LE(ps->particleCount(), 800u);
        td.director.render();
        bool oneRun = false;
        const Spread sp = spreadOf(td.director.renderList(), oneRun);
        EXPECT_EQ(sp.quads, ps->particleCount());
        EXPECT_TRUE(oneRun) << "one batch per system";
        // The source is at y 400, so the average particle must be over 40 units above it, while
        // all centres stay within 100 units of x 300.
        EXPECT_GT(sp.meanY, 440) << "rises well above its source";
        // Narrow across, tall upwards: a flame or a column, not a sideways jet.
        EXPECT_GT(sp.minX, 200);
        EXPECT_LT(sp.maxX, 400);
    }
}

// Particles with lifespans of their own die out of emission order; each survivor must keep its
// own place in the draw order, its position and its own rate of shrinking while others drop out
// around it.
TEST(ParticleSystem, SurvivorsKeepTheirOrderAndTheirOwnLooksAsOthersDie) {
    rttest::TestDirector td;
    Scene* scene = td.runEmpty();
    ParticleDescription d = stillDots();
    d.maxParticles = 200;
    d.particleLifespan = 1;
    // Unequal lifespans make particles die from the middle of the list and not just from its
    // front.
    d.particleLifespanVariance = 0.6f;
    // Scattered, motionless particles each have a place of their own, which lets the position
    // identify a particle from frame to frame.
    d.sourcePositionVarianceX = d.sourcePositionVarianceY = 200;
    d.startParticleSize = 40;
    d.finishParticleSize = 10;
    d.finishParticleSizeVariance = 8;
    auto* ps = scene->addChild(std::make_unique<ParticleSystem>(d));
    ps->setPosition(320, 480);
    ps->setEmissionRate(120);
    td.frames(100);

    struct Seen {
        Vec2 at;
        float size;
    };
    // Renders and copies centre and width out of the render list, so that three frames can be held
    // side by side. The width is simply the x distance between corners 0 and 1, which holds for
    // quads that are not rotated.
    auto snapshot = [&] {
        td.director.render();
        std::vector<Seen> out;
        for (const RenderQuad& q : td.director.renderList().quads())
            out.push_back({centre(q), q.pos[1].x - q.pos[0].x});
        return out;
    };
    std::vector<Seen> before = snapshot();
    td.frames(1);
    std::vector<Seen> middle = snapshot();
    td.frames(1);
    std::vector<Seen> after = snapshot();

    int tracked = 0;
    std::size_t searchFrom = 0, searchFromAfter = 0;
    for (const Seen& m : middle) {
        // Searches onward from just past the previous match and moves that starting point only on
        // success. A survivor that changed places in the order would be missed and lower the
        // tracked count.
        auto find = [&](const std::vector<Seen>& in, std::size_t& from) -> const Seen* {
            for (std::size_t i = from; i < in.size(); ++i) {
                if (in[i].at == m.at) {
                    from = i + 1;
                    return &in[i];
                }
            }
            return nullptr;
        };
        const Seen* b = find(before, searchFrom);
        const Seen* a = find(after, searchFromAfter);
        if (b == nullptr || a == nullptr) continue;  // born in between or died since
        ++tracked;
        // Size changes linearly, so each particle must lose the same amount in both frames. Going
        // from 40 to 10 in one second is 0.5 a frame; a survivor that picked up a neighbour's rate
        // would show two different losses.
        EXPECT_NEAR(b->size - m.size, m.size - a->size, 1e-3f) << "at " << m.at.x << "," << m.at.y;
    }
    // In order, a particle found further on than the last one matched: most survive two frames.
    EXPECT_GT(tracked, static_cast<int>(middle.size()) - 10);
    // Keeps the check above from passing on a handful of particles: with at least 81 present, at
    // least 72 must have been tracked.
    EXPECT_GT(middle.size(), 80u);
}
