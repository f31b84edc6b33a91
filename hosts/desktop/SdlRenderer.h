#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "OverlayQuad.h"
#include "runtime/base/Geometry.h"
#include "runtime/render/FillPolicy.h"
#include "runtime/render/Image.h"
#include "runtime/render/RenderList.h"
#include "runtime/services/Log.h"

struct SDL_Rect;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Vertex;

namespace desktop {

// Draws a frame's render list with SDL's renderer, stretched over the game's part of the output
// (the design area's x and y scale independently). Consecutive quads that share a texture and blend
// mode go out as one SDL_RenderGeometry call. Each runtime texture is uploaded once, on first use,
// and kept by its id until the resource cache releases the texture's pixels (forget); the pixels
// of an id never change, so the copy never goes stale.
//
// Soft quads (particles) are where the fill rate goes: a burning car is some three thousand
// large blended puffs a frame, far more than a software GL can fill at 60 Hz. A run of them is
// drawn into a smaller offscreen picture, premultiplied, and stretched over the frame in one
// copy; how much smaller follows the run's own puffs, their size and their pictures' detail,
// so that each looks the same (rt::nextRun, the rule the GLES renderer and the fill count follow
// too). Big blurred puffs cost a thirty-sixth of their pixels, small sparks are drawn at full
// resolution.
//
// The other pictures cost their blending and filtering: an opaque picture at full opacity is drawn
// without blending, and one whose texels land one to one on whole pixels with nearest sampling,
// each giving the pixels the plain way gives.
class SdlRenderer {
public:
    SdlRenderer(SDL_Renderer* renderer, rt::Log& log);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Clears to the list's clear colour and draws it; `design` is the design area's size, stretched
    // over the output's top `areaHeight` pixels (the banner strip below stays the host's).
    void draw(const rt::RenderList& list, rt::Size design, int areaHeight);
    // Fills the output above the bottom `stripHeight` pixels with `bands` and the strip with
    // black, then draws the list stretched over `area` (output pixels, origin top-left).
    void draw(const rt::RenderList& list, rt::Size design, const SDL_Rect& area, rt::Color4B bands,
              int stripHeight);
    // The host's overlay in output pixels over whatever is drawn, batched like the game's quads.
    void drawOverlay(const std::vector<hosts::OverlayQuad>& quads);
    // The output as it stands now (call before presenting); false when SDL cannot read it.
    bool readPixels(rt::Image& out);

    // Destroys the copy of a texture whose pixels were released; the next use uploads it again.
    void forget(std::uint64_t textureId);

    std::size_t uploadedTextures() const { return m_textures.size(); }

    struct Mapping {
        float sx, sy, designHeight;
    };
    // Whether the quad maps its texels one to one onto whole output pixels under `m`.
    static bool texelForPixel(const rt::RenderQuad& q, Mapping m);
    // The largest divisor a soft run of the last frame was drawn with (1: every one drawn
    // directly); for tests and benchmarks.
    int largestSoftDivisor() const { return m_largestSoftDivisor; }

private:
    void drawArea(const rt::RenderList& list, rt::Size design, int outW, int outH);
    // An uploaded picture, and whether every one of its texels is opaque: such a picture drawn at
    // full opacity replaces what is under it, so it goes out without blending, which a software
    // GL fills far faster (it need not read the frame back).
    struct Uploaded {
        SDL_Texture* texture = nullptr;  // null: could not be uploaded
        bool opaque = false;
    };
    Uploaded textureFor(const rt::Texture* texture);
    void flush(SDL_Texture* texture, int blendMode, bool nearest);
    void drawQuads(const rt::RenderQuad* begin, const rt::RenderQuad* end, Mapping m);
    void drawSoftRun(const rt::RenderQuad* begin, const rt::RenderRun& run, Mapping m);
    SDL_Texture* softTarget(int width, int height);

    SDL_Renderer* m_renderer;
    rt::Log& m_log;
    SDL_Texture* m_white = nullptr;
    std::unordered_map<std::uint64_t, Uploaded> m_textures;
    std::vector<SDL_Vertex> m_vertices;
    std::vector<int> m_indices;
    SDL_Texture* m_soft = nullptr;  // the offscreen picture of soft runs, kept between frames
    int m_softW = 0, m_softH = 0;
    bool m_softUnavailable = false;  // the renderer cannot draw offscreen: soft runs go direct
    int m_largestSoftDivisor = 1;
};

}  // namespace desktop
