#include <benchmark/benchmark.h>

#include "action/Actions.h"
#include "app/Director.h"
#include "render/Rasterizer.h"
#include "resources/ResourceCache.h"
#include "scene/Layer.h"
#include "scene/Scene.h"
#include "scene/Sprite.h"
#include "services/MemoryStore.h"
#include "services/RecordingAudio.h"
#include "services/RecordingHostMethods.h"
#include "services/RecordingLog.h"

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
            rt::Sprite* s = layer->addChild(rt::Sprite::create(i % 2 ? "fixture/ball.png" : "fixture/arrow.png"), 1);
            s->setPosition(static_cast<float>(40 + (i * 37) % 560), static_cast<float>(60 + (i * 53) % 840));
            s->runAction(rt::forever(rt::seq(rt::moveBy(0.5f, {20, 10}), rt::moveBy(0.5f, {-20, -10}))));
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

}  // namespace
