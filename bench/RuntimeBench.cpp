#include <benchmark/benchmark.h>

#include "runtime/action/Actions.h"
#include "runtime/app/Director.h"
#include "runtime/render/Rasterizer.h"
#include "runtime/resources/ResourceCache.h"
#include "runtime/scene/Layer.h"
#include "runtime/scene/ParticleSystem.h"
#include "runtime/scene/Scene.h"
#include "runtime/scene/Sprite.h"
#include "runtime/services/MemoryStore.h"
#include "runtime/services/RecordingAudio.h"
#include "runtime/services/RecordingHostMethods.h"
#include "runtime/services/RecordingLog.h"

namespace {

// A busy screen: a full background and `count` small pictures, each moving and turning.
struct BusyScene {
    rt::RecordingAudio audio;
    rt::MemoryStore store;
    rt::RecordingHostMethods host;
    rt::RecordingLog log;
    rt::ResourceCache resources{rt::AssetFiles(ORVANTIDE_FIXTURE_ASSETS), log};
    rt::Director director{rt::Services{audio, store, host, log}, resources};

    explicit BusyScene(int count) {
        auto scene = rt::Scene::create("Bench");
        auto layer = rt::Layer::create();
        layer->addChild(rt::Sprite::create("fixture/bg.png"))->setPosition(320, 480);
        for (int i = 0; i < count; ++i) {
            rt::Sprite* s = layer->addChild(
                rt::Sprite::create(i % 2 ? "fixture/ball.png" : "fixture/arrow.png"), 1);
            s->setPosition(static_cast<float>(40 + (i * 37) % 560),
                           static_cast<float>(60 + (i * 53) % 840));
            s->runAction(
                rt::forever(rt::seq(rt::moveBy(0.5f, {20, 10}), rt::moveBy(0.5f, {-20, -10}))));
            s->runAction(rt::forever(rt::rotateBy(1.0f, 90)));
        }
        scene->addChild(std::move(layer));
        director.runWithScene(std::move(scene));
    }
};

void BM_StepFrame(benchmark::State& state) {
    BusyScene busy(static_cast<int>(state.range(0)));
    for (auto _ : state) busy.director.stepFrame();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StepFrame)->Arg(50)->Arg(300);

void BM_RasterizeFrame(benchmark::State& state) {
    BusyScene busy(static_cast<int>(state.range(0)));
    busy.director.stepFrame();
    rt::Image target;
    target.width = 640;
    target.height = 960;
    target.rgba.assign(640u * 960u * 4u, 0);
    rt::Rasterizer raster;
    for (auto _ : state) raster.draw(busy.director.renderList(), target, {640, 960});
}
BENCHMARK(BM_RasterizeFrame)->Arg(0)->Arg(50)->Arg(300)->Unit(benchmark::kMillisecond);

// The heaviest screen of the game: two fires and their smoke on a burning car, turned upright and
// emitting 1500 a second for half a second each (about 750 alive apiece), and a steam jet.
struct BurningCar {
    rt::RecordingAudio audio;
    rt::MemoryStore store;
    rt::RecordingHostMethods host;
    rt::RecordingLog log;
    rt::ResourceCache resources{rt::AssetFiles(ORVANTIDE_FIXTURE_ASSETS), log};
    rt::Director director{rt::Services{audio, store, host, log}, resources};
    std::vector<rt::ParticleSystem*> systems;

    BurningCar() {
        auto scene = rt::Scene::create("Bench");
        auto layer = rt::Layer::create();
        layer->addChild(rt::Sprite::create("fixture/bg.png"))->setPosition(320, 480);
        for (float x : {81.0f, 529.0f}) {
            for (bool fire : {false, true}) {
                auto ps =
                    fire ? rt::ParticleSystem::createFire() : rt::ParticleSystem::createSmoke();
                rt::ParticleDescription& s = ps->settings();
                s.particleLifespan = 0.5f;
                s.duration = -1;
                s.startParticleSize = 50;
                if (fire) {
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
                ps->setPosition(x, fire ? 429 : 446);
                systems.push_back(layer->addChild(std::move(ps)));
            }
        }
        auto steam = rt::ParticleSystem::createSmoke();
        steam->settings().particleLifespan = 0.5f;
        steam->setEmissionRate(1500);
        steam->setPosition(320, 200);
        systems.push_back(layer->addChild(std::move(steam)));
        scene->addChild(std::move(layer));
        director.runWithScene(std::move(scene));
        for (int i = 0; i < 120; ++i) director.stepFrame();  // every system at its full count
    }
    std::size_t particles() const {
        std::size_t n = 0;
        for (const rt::ParticleSystem* p : systems) n += p->particleCount();
        return n;
    }
};

// One frame's logic: actions, updates, the particles and the visit into the render list.
void BM_BurningCarFrame(benchmark::State& state) {
    BurningCar scene;
    for (auto _ : state) scene.director.stepFrame();
    state.counters["particles"] = static_cast<double>(scene.particles());
}
BENCHMARK(BM_BurningCarFrame)->Unit(benchmark::kMicrosecond);

// The same frame drawn by the software rasterizer as well.
void BM_BurningCarFrameRasterized(benchmark::State& state) {
    BurningCar scene;
    rt::Image target;
    target.width = 640;
    target.height = 960;
    target.rgba.assign(640u * 960u * 4u, 0);
    rt::Rasterizer raster;
    for (auto _ : state) {
        scene.director.stepFrame();
        raster.draw(scene.director.renderList(), target, {640, 960});
    }
    state.counters["particles"] = static_cast<double>(scene.particles());
}
BENCHMARK(BM_BurningCarFrameRasterized)->Unit(benchmark::kMillisecond);

}  // namespace
