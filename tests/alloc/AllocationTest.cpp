/*
 * Replaces the global allocation operators with counting versions and uses them to check that a
 * warmed-up scene steps and renders without new allocations. The replacements serve the entire
 * test program, so the counter also sees set-up work and the test framework; a test therefore
 * takes a reading before and after and compares the difference. The order matters: build the
 * scene, run warm-up frames so that containers reach their working size, take the first reading,
 * then run the measured frames. Direct malloc calls are not counted.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "runtime/TestDirector.h"
#include "runtime/action/Actions.h"
#include "runtime/scene/Label.h"
#include "runtime/scene/Layer.h"
#include "runtime/scene/ParticleSystem.h"
#include "runtime/scene/ProgressTimer.h"
#include "runtime/scene/Sprite.h"

namespace {
// Constant-initialised, so it is ready even for allocations made by static initialisers before
// main.
std::atomic<long> g_allocations{0};

void* counted(std::size_t size) {
    // Relaxed order is enough: the total matters, and no other data is published through it.
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like exhaustion here, so an empty request asks
    // for one byte.
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
}  // namespace

// Every form, so that nothing allocated by one allocator is freed by another.
void* operator new(std::size_t size) {
    return counted(size);
}
void* operator new[](std::size_t size) {
    return counted(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    // Does not go through counted(), because that throws, and an exception leaving a noexcept
    // function ends the program; failure is reported as null instead.
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    // Forwards without counting, so an array request adds one to the total, not two.
    return operator new(size, tag);
}
void* operator new(std::size_t size, std::align_val_t align) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t a = static_cast<std::size_t>(align);
    // C11 aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded
    // up: 20 bytes at alignment 16 become (20 + 15) / 16 * 16 = 32.
    if (void* p = std::aligned_alloc(a, (size + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return operator new(size, align);
}
// Memory from malloc and from aligned_alloc is both released by free, so all the delete forms
// share this body. Frees are not counted: a frame that allocates and frees the same block still
// fails the tests.
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}

using namespace rt;

TEST(Allocation, ASteadyFrameAllocatesNothing) {
    rttest::TestDirector td;
    Scene* scene = td.runEmpty("Steady");
    auto* layer = scene->addChild(Layer::create());
    layer->addChild(Sprite::create("fixture/bg.png"))->setPosition(320, 480);
    auto* ball = layer->addChild(Sprite::create("fixture/ball.png"), 2);
    ball->setPosition(160, 600);
    // The two moves cancel out, so the ball returns to its start on each round and can repeat
    // forever without drifting.
    ball->runAction(
        forever(seq(easeSineOut(moveBy(0.5f, {0, 120})), easeSineIn(moveBy(0.5f, {0, -120})))));
    auto* arrow = layer->addChild(Sprite::create("fixture/arrow.png"), 1);
    arrow->setPosition(460, 600);
    arrow->runAction(forever(rotateBy(2.0f, 360)));
    arrow->runAction(forever(seq(fadeOut(0.3f), fadeIn(0.3f), delay(0.1f), call([] {}))));
    auto* bar = layer->addChild(ProgressTimer::create(Sprite::create("fixture/button.png")), 3);
    bar->setMidpoint({0, 0});
    bar->setBarChangeRate({1, 0});
    bar->setPosition(320, 100);
    bar->runAction(forever(seq(progressTo(1.0f, 100), progressTo(1.0f, 0))));
    auto* label = layer->addChild(Label::createWithBMFont("fonts/none.fnt", "12"), 4);
    label->setPosition(50, 900);
    auto* fire = layer->addChild(ParticleSystem::createFire(), 5);
    fire->setPosition(320, 200);
    int ticks = 0;
    layer->schedule([&ticks](float) { ++ticks; }, 0.25f);

    td.frames(400);  // warm up: the particle system reaches its full count
    // Stops the test if the fire is empty, since a scene without particles would make the zero
    // below meaningless.
    ASSERT_GT(fire->particleCount(), 0u);
    const long before = g_allocations.load();
    for (int i = 0; i < 300; ++i) {
        td.director.stepFrame();
        td.director.render();
    }
    // Taken before the checks, so nothing they allocate is included.
    const long during = g_allocations.load() - before;
    EXPECT_EQ(during, 0) << "heap allocations in 300 steady frames";
    // Shows that the scheduled callback really ran and that there was something to draw.
    EXPECT_GT(ticks, 0);
    EXPECT_GT(td.director.renderList().size(), 5u);
}

// The heaviest scene's fires: four systems of about 750 particles each, set up after creation
// (a longer count than the preset's reserve would grow once, while warming up, never after).
TEST(Allocation, BurningFiresAllocateNothingOnceWarm) {
    rttest::TestDirector td;
    Scene* scene = td.runEmpty("Fires");
    auto* layer = scene->addChild(Layer::create());
    std::vector<ParticleSystem*> systems;
    for (int i = 0; i < 4; ++i) {
        auto* ps =
            layer->addChild(i % 2 ? ParticleSystem::createFire() : ParticleSystem::createSmoke());
        // 1500 particles a second living 0.5 s settle near 750, below the cap of 900, so emission
        // rate and lifespan set the load, not the cap.
        ps->settings().particleLifespan = 0.5f;
        ps->settings().maxParticles = 900;
        ps->setEmissionRate(1500);
        ps->setRotation(90);
        ps->setScale(1.5f);
        ps->setPosition(100.0f + 140 * i, 430);
        systems.push_back(ps);
    }
    td.frames(60);
    const long before = g_allocations.load();
    for (int i = 0; i < 300; ++i) {
        td.director.stepFrame();
        td.director.render();
    }
    EXPECT_EQ(g_allocations.load() - before, 0) << "heap allocations in 300 frames of burning";
    // The margin below 750 allows for variation while still proving that the fires were burning.
    for (const ParticleSystem* ps : systems) EXPECT_GT(ps->particleCount(), 650u);
}

// Guards the other tests: if the replaced operators were not in use, their differences would be
// zero whatever the scene did.
TEST(Allocation, TheCounterSeesAllocations) {
    const long before = g_allocations.load();
    // 200 characters are too long for the buffer inside a string object, so this has to allocate.
    std::string text(200, 'x');
    EXPECT_GT(g_allocations.load(), before);
    EXPECT_EQ(text.size(), 200u);
}
