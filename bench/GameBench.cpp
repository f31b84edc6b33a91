// The game on the headless host with the real assets: the heaviest screen, the burning car of the
// road accident, frame by frame (its logic alone, then with each renderer drawing it: the
// software rasterizer, the desktop's SDL renderer, the GLES renderer through Mesa's surfaceless
// EGL), and the frames that change scene in each level's playthrough.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "HeadlessHost.h"
#include "LibpngReference.h"
#include "game/app/ProcessState.h"
#include "runtime/qa/Script.h"
#include "runtime/render/Image.h"
#include "runtime/render/Rasterizer.h"
#include "runtime/resources/AssetFiles.h"
#include "runtime/resources/PngCodec.h"
#include "runtime/resources/PngDecoder.h"
#include "runtime/scene/ParticleSystem.h"
#include "runtime/scene/Scene.h"

#ifdef ORVANTIDE_BENCH_GLES
#include "EglTarget.h"
#include "GlesRenderer.h"
#include "runtime/render/FillPolicy.h"
#endif

#ifdef ORVANTIDE_BENCH_SDL
#include <SDL.h>

#include "SdlRenderer.h"
#include "runtime/services/StderrLog.h"
#endif

namespace {

// Both fires and their smoke at full strength and the extinguisher held away from them, its
// steam running: every particle system of the screen alive at once.
struct BurningCar {
    headless::HeadlessHost host{options()};
    bool ready = false;

    static headless::HostOptions options() {
        headless::HostOptions o;
        o.assetsDir = ORVANTIDE_ASSETS_DIR;
        o.presets = {{"UserConsent", "true"}, {"level", "3"}};
        o.startScene = "CarResuceScene";
        return o;
    }

    BurningCar() {
        std::string error;
        if (!host.launch(error)) return;
        host.advance(8.4);
        host.down(236, 118);
        host.stepFrames(1);
        host.move(320, 700);
        host.advance(1.0);
        ready = host.runningSceneName() == "CarResuceScene";
    }

    std::size_t particles() {
        std::size_t n = 0;
        count(host.director().runningScene(), n);
        return n;
    }
    static void count(const rt::Node* node, std::size_t& n) {
        if (node == nullptr) return;
        if (const auto* ps = dynamic_cast<const rt::ParticleSystem*>(node))
            n += ps->particleCount();
        for (const auto& c : node->children()) count(c.get(), n);
    }
};

bool skipUnlessReady(benchmark::State& state, const BurningCar& scene) {
    if (scene.ready) return false;
    state.SkipWithError("the accident scene did not start (are the assets built?)");
    return true;
}

// Input, actions, updates, the particles and the visit into the render list.
void BM_AccidentSceneFrame(benchmark::State& state) {
    BurningCar scene;
    if (skipUnlessReady(state, scene)) return;
    for (auto _ : state) scene.host.stepFrames(1);
    state.counters["particles"] = static_cast<double>(scene.particles());
    state.counters["quads"] =
        static_cast<double>(scene.host.director().renderList().quads().size());
}
BENCHMARK(BM_AccidentSceneFrame)->Unit(benchmark::kMicrosecond);

// A picture of the design size for the rasterizer to draw into.
rt::Image designFrame() {
    rt::Image target;
    target.width = 640;
    target.height = 960;
    target.rgba.assign(640u * 960u * 4u, 0);
    return target;
}

// The same frame drawn by the software rasterizer of the headless host's screenshots.
void BM_AccidentSceneFrameRasterized(benchmark::State& state) {
    BurningCar scene;
    if (skipUnlessReady(state, scene)) return;
    rt::Image target = designFrame();
    rt::Rasterizer raster;
    for (auto _ : state) {
        scene.host.stepFrames(1);
        raster.draw(scene.host.director().renderList(), target, {640, 960});
    }
    state.counters["particles"] = static_cast<double>(scene.particles());
}
BENCHMARK(BM_AccidentSceneFrameRasterized)->Unit(benchmark::kMillisecond);

// The whole game's recorded playthrough from a fresh store, frame by frame: the frames in which
// a new scene entered (its pictures decoded, its nodes built) against every other frame. A frame
// over 16.7 ms is one a player sees stutter. The argument is the loading profile: 0 the smallest
// (every left picture released, each decoded when asked: the tests' and a host's without
// threads), 1 a phone's (the Android host's), 2 the desktop host's.
void BM_SceneChangeFrames(benchmark::State& state) {
    std::ifstream in(ORVANTIDE_WHOLE_GAME_SCRIPT);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<rt::qa::Command> script;
    std::string error;
    if (!in || !rt::qa::parseScript(text.str(), script, error)) {
        state.SkipWithError("cannot read the whole game's script");
        return;
    }
    using Clock = std::chrono::steady_clock;
    std::vector<double> changes, steady;
    double worstChange = 0;
    std::string worstScene;
    std::size_t peakDecoded = 0;
    for (auto _ : state) {
        // The script fits the draws and the shell's state of a fresh process.
        orv::resetProcessState();
        headless::HostOptions o;
        o.assetsDir = ORVANTIDE_ASSETS_DIR;
        o.loading = state.range(0) == 0   ? rt::LoadingProfile::smallest()
                    : state.range(0) == 1 ? rt::LoadingProfile::phone()
                                          : rt::LoadingProfile::desktop();
        headless::HeadlessHost host(o);
        if (!host.launch(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        std::string scene = host.runningSceneName();
        Clock::time_point last = Clock::now();
        host.setFrameObserver([&] {
            const Clock::time_point now = Clock::now();
            const double ms = std::chrono::duration<double, std::milli>(now - last).count();
            const std::string name = host.runningSceneName();
            (name != scene ? changes : steady).push_back(ms);
            if (name != scene && ms > worstChange) {
                worstChange = ms;
                worstScene = name;
            }
            scene = name;
            last = Clock::now();
        });
        if (host.run(script, error) != 0) {
            state.SkipWithError(error.c_str());
            return;
        }
        peakDecoded = std::max(peakDecoded, host.core().resources().peakDecodedBytes());
    }
    if (changes.empty() || steady.empty()) return;
    std::sort(changes.begin(), changes.end());
    std::sort(steady.begin(), steady.end());
    state.SetLabel("worst entering " + worstScene);
    state.counters["scene_changes"] =
        static_cast<double>(changes.size()) / static_cast<double>(state.iterations());
    state.counters["change_worst_ms"] = changes.back();
    state.counters["change_median_ms"] = changes[changes.size() / 2];
    state.counters["change_over_16ms"] =
        static_cast<double>(
            std::count_if(changes.begin(), changes.end(), [](double ms) { return ms > 16.7; })) /
        static_cast<double>(state.iterations());
    state.counters["steady_worst_ms"] = steady.back();
    state.counters["peak_decoded_mb"] = static_cast<double>(peakDecoded) / (1 << 20);
}
BENCHMARK(BM_SceneChangeFrames)
    ->ArgName("loading")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Every picture the game ships, read into memory once and decoded again and again: with libpng,
// the tests' reference (0), and with our own reader, the one every build loads pictures with (1).
// The bytes counted are decoded pixels.
void BM_DecodeGamePictures(benchmark::State& state) {
    rt::AssetFiles files(ORVANTIDE_ASSETS_DIR);
    std::vector<std::vector<std::uint8_t>> pngs;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(ORVANTIDE_ASSETS_DIR, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != ".png") continue;
        const std::string path =
            it->path().lexically_relative(ORVANTIDE_ASSETS_DIR).generic_string();
        pngs.emplace_back();
        if (!files.read(path, pngs.back())) pngs.pop_back();
    }
    if (pngs.empty()) {
        state.SkipWithError("no pictures (are the assets built?)");
        return;
    }
    const bool ours = state.range(0) != 0;
    std::int64_t bytes = 0;
    for (auto _ : state) {
        for (const auto& png : pngs) {
            rt::Image image;
            std::string error;
            const bool ok = ours ? rt::decodePng(png.data(), png.size(), image, error)
                                 : reference::decodePngLibpng(png.data(), png.size(), image, error);
            if (!ok) {
                state.SkipWithError(error.c_str());
                return;
            }
            bytes += static_cast<std::int64_t>(image.rgba.size());
        }
    }
    state.SetBytesProcessed(bytes);
    state.counters["pictures"] = static_cast<double>(pngs.size());
}
BENCHMARK(BM_DecodeGamePictures)->ArgName("own")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// From nothing to the first frame on screen, as a player starting the game waits for it: the
// host and the game made, the first scene built and its first frame stepped and drawn by the
// software rasterizer, from a fresh store (the consent screen). A returning player's consent screen
// passes through blank to the menu; the menu's entry is among the scene-change frames below.
void BM_LaunchToFirstFrame(benchmark::State& state) {
    rt::Image target = designFrame();
    std::string scene;
    for (auto _ : state) {
        orv::resetProcessState();
        headless::HostOptions o;
        o.assetsDir = ORVANTIDE_ASSETS_DIR;
        headless::HeadlessHost host(o);
        std::string error;
        if (!host.launch(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        host.stepFrames(1);
        host.core().render();
        rt::Rasterizer raster;
        raster.draw(host.director().renderList(), target, host.director().winSize());
        benchmark::DoNotOptimize(target.rgba.data());
        scene = host.runningSceneName();
    }
    state.SetLabel(scene);
}
BENCHMARK(BM_LaunchToFirstFrame)->Unit(benchmark::kMillisecond);

#ifdef ORVANTIDE_BENCH_SDL
// The same frame drawn by the desktop host's renderer into a 640 x 960 window and presented, with
// the best renderer SDL offers here (the desktop host's own choice). With finished:0 the time is
// what the CPU spends handing the frame over; a software GL (Mesa's llvmpipe on a machine without
// a GPU) may still be drawing it, so finished:1 reads the frame back and counts the whole drawing.
void BM_AccidentSceneFrameDesktopRenderer(benchmark::State& state) {
    BurningCar scene;
    if (skipUnlessReady(state, scene)) return;
    if (std::getenv("DISPLAY") == nullptr && std::getenv("SDL_VIDEODRIVER") == nullptr)
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    // Smooth scaling, as the desktop host asks for.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_Window* window = SDL_CreateWindow("bench", 0, 0, 640, 960, SDL_WINDOW_HIDDEN);
    SDL_Renderer* sdl = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    if (window != nullptr && sdl == nullptr)
        sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (sdl == nullptr) {
        state.SkipWithError(SDL_GetError());
        if (window != nullptr) SDL_DestroyWindow(window);
        SDL_Quit();
        return;
    }
    SDL_RendererInfo info;
    SDL_GetRendererInfo(sdl, &info);
    state.SetLabel(info.name);
    rt::StderrLog log;
    {
        desktop::SdlRenderer renderer(sdl, log);
        rt::Image readBack;
        for (auto _ : state) {
            scene.host.stepFrames(1);
            renderer.draw(scene.host.director().renderList(), {640, 960}, 960);
            SDL_RenderPresent(sdl);
            if (state.range(0) != 0) renderer.readPixels(readBack);
        }
    }
    state.counters["particles"] = static_cast<double>(scene.particles());
    SDL_DestroyRenderer(sdl);
    SDL_DestroyWindow(window);
    SDL_Quit();
}
BENCHMARK(BM_AccidentSceneFrameDesktopRenderer)
    ->ArgName("finished")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
#endif

#ifdef ORVANTIDE_BENCH_GLES
// The same frame drawn by the web page's and Android's renderer through Mesa's surfaceless EGL
// (llvmpipe on a machine without a GPU), read back so that the whole drawing is counted. soft:1
// draws the particles small, as the renderer does; soft:0 the same list with every quad drawn at
// full resolution, as before. "screens" is the fill the renderer's rule counts for the frame.
void BM_AccidentSceneFrameGlesRenderer(benchmark::State& state) {
    BurningCar scene;
    if (skipUnlessReady(state, scene)) return;
    glestest::EglTarget target;
    std::string why;
    if (!target.open(why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    gles::GlesRenderer renderer;
    if (!renderer.ok()) {
        state.SkipWithError(renderer.error());
        return;
    }
    const bool soft = state.range(0) != 0;
    rt::RenderList hard;
    double screens = 0;
    for (auto _ : state) {
        scene.host.stepFrames(1);
        const rt::RenderList* list = &scene.host.director().renderList();
        if (!soft) {
            hard.clear();
            for (const rt::RenderQuad& q : list->quads()) {
                rt::RenderQuad full = q;
                full.soft = false;
                hard.add(full);
            }
            hard.clearColor = list->clearColor;
            list = &hard;
        }
        renderer.draw(*list, {640, 960}, glestest::kW, glestest::kH, glestest::kH);
        benchmark::DoNotOptimize(target.read());
        screens = rt::filledScreens(*list, {640, 960}, 640, 960);
    }
    state.counters["screens"] = screens;
    state.counters["particles"] = static_cast<double>(scene.particles());
}
BENCHMARK(BM_AccidentSceneFrameGlesRenderer)
    ->ArgName("soft")
    ->Arg(1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace
