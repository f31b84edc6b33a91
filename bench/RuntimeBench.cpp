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

// Arguments: the pictures, then the threads drawing (0: the caller alone, without bands).
void BM_RasterizeFrame(benchmark::State& state) {
    BusyScene busy(static_cast<int>(state.range(0)));
    busy.director.stepFrame();
    rt::Image target;
    target.width = 640;
    target.height = 960;
    target.rgba.assign(640u * 960u * 4u, 0);
    rt::Rasterizer raster;
    raster.setThreads(static_cast<int>(state.range(1)));
    for (auto _ : state) raster.draw(busy.director.renderList(), target, {640, 960});
}
BENCHMARK(BM_RasterizeFrame)
    ->Args({0, 0})
    ->Args({50, 0})
    ->Args({300, 0})
    ->Args({300, 1})
    ->Args({300, 4})
    ->Args({300, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A screen that stands still: `count` pictures, each turned and scaled, in nested groups of ten
// under turned parents, drawn into the render list frame after frame without moving.
void BM_VisitStillTree(benchmark::State& state) {
    BusyScene busy(0);
    rt::Node* root = busy.director.runningScene();
    const int count = static_cast<int>(state.range(0));
    rt::Node* group = nullptr;
    for (int i = 0; i < count; ++i) {
        if (i % 10 == 0) {
            group = root->addChild(rt::Node::create());
            group->setPosition(static_cast<float>(20 * (i / 10)), 100);
            group->setRotation(static_cast<float>(i));
        }
        rt::Sprite* s = group->addChild(rt::Sprite::create("fixture/ball.png"));
        s->setPosition(static_cast<float>(10 * (i % 10)), static_cast<float>(i % 7));
        s->setRotation(static_cast<float>(5 + i % 40));
        s->setScale(0.75f);
    }
    busy.director.stepFrame();
    for (auto _ : state) {
        busy.director.render();
        benchmark::DoNotOptimize(busy.director.renderList().quads().data());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_VisitStillTree)->Arg(300);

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

// The same frame drawn by the software rasterizer as well, by as many threads as the argument
// says (0: the caller alone, without bands).
void BM_BurningCarFrameRasterized(benchmark::State& state) {
    BurningCar scene;
    rt::Image target;
    target.width = 640;
    target.height = 960;
    target.rgba.assign(640u * 960u * 4u, 0);
    rt::Rasterizer raster;
    raster.setThreads(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        scene.director.stepFrame();
        raster.draw(scene.director.renderList(), target, {640, 960});
    }
    state.counters["particles"] = static_cast<double>(scene.particles());
}
BENCHMARK(BM_BurningCarFrameRasterized)
    ->Arg(0)
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

namespace {

// A thousand particles in gravity mode, the mode of every emitter in the game, alive for the
// whole run (nothing dies or is born, so only the per-frame maths is timed). Steered ones feel a
// pull from their source as the shower's do, which costs a square root each.
rt::ParticleDescription steadyCloud(bool steered) {
    rt::ParticleDescription d;
    d.maxParticles = 1000;
    d.particleLifespan = 1e6f;
    d.duration = -1;
    d.speed = 80;
    d.speedVariance = 40;
    d.angleVariance = 180;
    d.gravityX = 10;
    d.gravityY = -100;
    d.sourcePositionVarianceX = d.sourcePositionVarianceY = 30;
    d.startParticleSize = 20;
    d.finishParticleSize = 5;
    d.finishColorVariance = {0.2f, 0.2f, 0.2f, 0.2f};
    d.rotationEnd = 90;
    if (steered) {
        d.radialAcceleration = 50;
        d.tangentialAcceleration = 10;
    }
    return d;
}

std::unique_ptr<rt::ParticleSystem> fullCloud(bool steered) {
    auto ps = std::make_unique<rt::ParticleSystem>(steadyCloud(steered));
    ps->setPosition(320, 480);
    ps->setEmissionRate(1e7f);
    ps->update(1.0f / 60);
    ps->stopSystem();
    return ps;
}

void BM_ParticleUpdate(benchmark::State& state) {
    auto ps = fullCloud(state.range(0) != 0);
    for (auto _ : state) ps->update(1.0f / 60);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ps->particleCount()));
}
BENCHMARK(BM_ParticleUpdate)->ArgName("steered")->Arg(0)->Arg(1);

// The same maths as a plain structure-of-arrays loop over the same particles, the yardstick for
// the system's own update: one array a field, one loop, nothing else.
struct ReferenceCloud {
    std::vector<float> px, py, dx, dy, ox, oy, ra, ta, life;
    std::vector<float> r, g, b, a, dr, dg, db, da, size, dsize, rot, drot;

    explicit ReferenceCloud(std::size_t n) {
        for (std::vector<float>* v : {&px, &py, &dx, &dy, &ox, &oy, &ra,   &ta,    &life, &r,   &g,
                                      &b,  &a,  &dr, &dg, &db, &da, &size, &dsize, &rot,  &drot})
            v->resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const float k = static_cast<float>(i);
            px[i] = 320 + 0.03f * k;
            py[i] = 480 - 0.02f * k;
            dx[i] = 40 - 0.07f * k;
            dy[i] = -40 + 0.09f * k;
            ox[i] = 320;
            oy[i] = 480;
            ra[i] = 50;
            ta[i] = 10;
            life[i] = 1e6f;
            r[i] = g[i] = b[i] = a[i] = 1;
            dr[i] = dg[i] = db[i] = da[i] = -1e-7f * k;
            size[i] = 20;
            dsize[i] = -1e-6f;
            drot[i] = 1e-4f;
        }
    }

    void update(float dt, float gx, float gy, bool steered) {
        const std::size_t n = px.size();
        for (std::size_t i = 0; i < n; ++i) {
            life[i] -= dt;
            float ax = gx, ay = gy;
            if (steered) {
                float rx = px[i] - ox[i], ry = py[i] - oy[i];
                const float len = std::sqrt(rx * rx + ry * ry);
                if (len > 0) {
                    rx /= len;
                    ry /= len;
                }
                ax += rx * ra[i] - ry * ta[i];
                ay += ry * ra[i] + rx * ta[i];
            }
            dx[i] += ax * dt;
            dy[i] += ay * dt;
            px[i] += dx[i] * dt;
            py[i] += dy[i] * dt;
            r[i] += dr[i] * dt;
            g[i] += dg[i] * dt;
            b[i] += db[i] * dt;
            a[i] += da[i] * dt;
            const float s = size[i] + dsize[i] * dt;
            size[i] = s > 0 ? s : 0;
            rot[i] += drot[i] * dt;
        }
    }
};

void BM_ParticleUpdateReference(benchmark::State& state) {
    ReferenceCloud cloud(1000);
    const bool steered = state.range(0) != 0;
    for (auto _ : state) {
        cloud.update(1.0f / 60, 10, -100, steered);
        benchmark::DoNotOptimize(cloud.px.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ParticleUpdateReference)->ArgName("steered")->Arg(0)->Arg(1);

// The same thousand turned and coloured into the render list.
void BM_ParticleDraw(benchmark::State& state) {
    auto ps = fullCloud(false);
    rt::RenderList list;
    for (auto _ : state) {
        list.clear();
        ps->visit(list, rt::AffineTransform::identity());
        benchmark::DoNotOptimize(list.quads().data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ps->particleCount()));
}
BENCHMARK(BM_ParticleDraw);

}  // namespace
