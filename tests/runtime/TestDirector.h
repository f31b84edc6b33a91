#pragma once

#include <memory>
#include <string>

#include "runtime/app/Director.h"
#include "runtime/resources/AssetFiles.h"
#include "runtime/resources/ResourceCache.h"
#include "runtime/scene/Scene.h"
#include "runtime/services/MemoryStore.h"
#include "runtime/services/RecordingAudio.h"
#include "runtime/services/RecordingHostMethods.h"
#include "runtime/services/RecordingLog.h"

namespace rttest {

// The fixture application's pictures.
inline std::string fixtureAssets() {
    return ORVANTIDE_FIXTURE_ASSETS;
}

// A director with recording services and a resource cache, for tests that drive scenes frame by
// frame. Members are declared so the director goes first and the services it uses last.
struct TestDirector {
    explicit TestDirector(const std::string& assets = fixtureAssets())
        : resources(rt::AssetFiles(assets), log),
          director(rt::Services{audio, store, host, log}, resources) {}

    // Runs (or queues, when a scene is already running) `scene` and returns it.
    rt::Scene* run(std::unique_ptr<rt::Scene> scene) {
        rt::Scene* raw = scene.get();
        if (director.runningScene() == nullptr)
            director.runWithScene(std::move(scene));
        else
            director.replaceScene(std::move(scene));
        return raw;
    }
    // A fresh empty scene, already running.
    rt::Scene* runEmpty(const std::string& name = "TestScene") {
        return run(rt::Scene::create(name));
    }

    void frames(int n) {
        for (int i = 0; i < n; ++i) director.stepFrame();
    }
    // Touches in design units (origin bottom-left); the view is 640 x 960 pixels.
    void touch(rt::TouchPhase phase, float x, float y, int id = 0) {
        director.postTouch(phase, id, {x, 960 - y});
    }

    rt::RecordingAudio audio;
    rt::MemoryStore store;
    rt::RecordingHostMethods host;
    rt::RecordingLog log;
    rt::ResourceCache resources;
    rt::Director director;
};

}  // namespace rttest
