#include "SdlRenderer.h"

#include <SDL.h>

#include <algorithm>

namespace desktop {

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, rt::Log& log) : m_renderer(renderer), m_log(log) {
    // A solid quad is the white texture tinted, so solid and textured quads batch the same way.
    m_white = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1);
    if (m_white != nullptr) {
        const std::uint32_t white = 0xffffffffu;
        SDL_UpdateTexture(m_white, nullptr, &white, 4);
    } else {
        m_log.error(std::string("cannot create a texture: ") + SDL_GetError());
    }
}

SdlRenderer::~SdlRenderer() {
    for (auto& [id, t] : m_textures)
        if (t != nullptr) SDL_DestroyTexture(t);
    if (m_white != nullptr) SDL_DestroyTexture(m_white);
}

void SdlRenderer::forget(std::uint64_t textureId) {
    auto found = m_textures.find(textureId);
    if (found == m_textures.end()) return;
    if (found->second != nullptr) SDL_DestroyTexture(found->second);
    m_textures.erase(found);
}

SDL_Texture* SdlRenderer::textureFor(const rt::Texture* texture) {
    if (texture == nullptr || texture->image.empty()) return m_white;
    auto found = m_textures.find(texture->id);
    if (found != m_textures.end()) return found->second != nullptr ? found->second : m_white;

    const rt::Image& image = texture->image;
    SDL_Texture* t = nullptr;
    if (image.rgba.size() < static_cast<std::size_t>(image.width) * image.height * 4) {
        m_log.error("texture " + texture->path + ": pixel data is shorter than its size");
    } else {
        // RGBA32 is the byte order R, G, B, A in memory whatever the machine, as rt::Image keeps
        // it; alpha stays straight, which is what SDL's blend modes expect.
        t = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                              image.width, image.height);
        if (t == nullptr ||
            SDL_UpdateTexture(t, nullptr, image.rgba.data(), image.width * 4) != 0) {
            m_log.error("texture " + texture->path + " (" + std::to_string(image.width) + "x" +
                        std::to_string(image.height) + "): " + SDL_GetError());
            if (t != nullptr) SDL_DestroyTexture(t);
            t = nullptr;
        }
    }
    // A texture that failed is remembered as such and drawn as its solid colour, reported once.
    m_textures.emplace(texture->id, t);
    return t != nullptr ? t : m_white;
}

void SdlRenderer::flush(SDL_Texture* texture, rt::BlendMode blend) {
    if (m_indices.empty()) return;
    if (texture != nullptr) {
        SDL_SetTextureBlendMode(
            texture, blend == rt::BlendMode::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND);
        SDL_RenderGeometry(m_renderer, texture, m_vertices.data(),
                           static_cast<int>(m_vertices.size()), m_indices.data(),
                           static_cast<int>(m_indices.size()));
    }
    m_vertices.clear();
    m_indices.clear();
}

void SdlRenderer::draw(const rt::RenderList& list, rt::Size design, int areaHeight) {
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(m_renderer, &outW, &outH);
    outH = std::min(outH, areaHeight);
    SDL_SetRenderDrawColor(m_renderer, list.clearColor.r, list.clearColor.g, list.clearColor.b, 255);
    SDL_RenderClear(m_renderer);
    if (design.width <= 0 || design.height <= 0 || outW <= 0 || outH <= 0) return;

    const float sx = static_cast<float>(outW) / design.width;
    const float sy = static_cast<float>(outH) / design.height;
    SDL_Texture* batchTexture = nullptr;
    rt::BlendMode batchBlend = rt::BlendMode::Normal;
    for (const rt::RenderQuad& q : list.quads()) {
        SDL_Texture* t = textureFor(q.texture);
        if (t != batchTexture || q.blend != batchBlend) {
            flush(batchTexture, batchBlend);
            batchTexture = t;
            batchBlend = q.blend;
        }
        const int base = static_cast<int>(m_vertices.size());
        const SDL_Color color{q.color.r, q.color.g, q.color.b, q.color.a};
        for (int i = 0; i < 4; ++i) {
            SDL_Vertex v;
            // Design units have y up from the bottom; the output has y down from the top.
            v.position = {q.pos[i].x * sx, (design.height - q.pos[i].y) * sy};
            v.color = color;
            v.tex_coord = {q.uv[i].x, q.uv[i].y};
            m_vertices.push_back(v);
        }
        for (int i : {0, 1, 2, 0, 2, 3}) m_indices.push_back(base + i);
    }
    flush(batchTexture, batchBlend);
}

void SdlRenderer::drawRects(const std::vector<OverlayRect>& rects) {
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
    for (const OverlayRect& r : rects) {
        SDL_SetRenderDrawColor(m_renderer, r.color.r, r.color.g, r.color.b, r.color.a);
        const SDL_Rect rect{r.x, r.y, r.w, r.h};
        SDL_RenderFillRect(m_renderer, &rect);
    }
}

bool SdlRenderer::readPixels(rt::Image& out) {
    int w = 0, h = 0;
    if (SDL_GetRendererOutputSize(m_renderer, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    out.width = w;
    out.height = h;
    out.rgba.assign(static_cast<std::size_t>(w) * h * 4, 0);
    if (SDL_RenderReadPixels(m_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, out.rgba.data(), w * 4) !=
        0) {
        m_log.error(std::string("cannot read the frame back: ") + SDL_GetError());
        return false;
    }
    // The frame is opaque on screen whatever alpha the back buffer keeps.
    for (std::size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
    return true;
}

}  // namespace desktop
