#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "Overlay.h"
#include "base/Geometry.h"
#include "render/Image.h"
#include "render/RenderList.h"
#include "services/Log.h"

struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Vertex;

namespace desktop {

// Draws a frame's render list with SDL's renderer, stretched over the game's part of the output
// (the design area's x and y scale independently). Consecutive quads that share a texture and blend mode
// go out as one SDL_RenderGeometry call. Each runtime texture is uploaded once, on first use,
// and kept by its id until the resource cache releases the texture's pixels (forget); the pixels
// of an id never change, so the copy never goes stale.
class SdlRenderer {
public:
    SdlRenderer(SDL_Renderer* renderer, rt::Log& log);
    ~SdlRenderer();
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Clears to the list's clear colour and draws it; `design` is the design area's size, stretched
    // over the output's top `areaHeight` pixels (the banner strip below stays the host's).
    void draw(const rt::RenderList& list, rt::Size design, int areaHeight);
    // Solid rectangles in output pixels over whatever is drawn.
    void drawRects(const std::vector<OverlayRect>& rects);
    // The output as it stands now (call before presenting); false when SDL cannot read it.
    bool readPixels(rt::Image& out);

    // Destroys the copy of a texture whose pixels were released; the next use uploads it again.
    void forget(std::uint64_t textureId);

    std::size_t uploadedTextures() const { return m_textures.size(); }

private:
    SDL_Texture* textureFor(const rt::Texture* texture);
    void flush(SDL_Texture* texture, rt::BlendMode blend);

    SDL_Renderer* m_renderer;
    rt::Log& m_log;
    SDL_Texture* m_white = nullptr;
    std::unordered_map<std::uint64_t, SDL_Texture*> m_textures;  // null: could not be uploaded
    std::vector<SDL_Vertex> m_vertices;
    std::vector<int> m_indices;
};

}  // namespace desktop
