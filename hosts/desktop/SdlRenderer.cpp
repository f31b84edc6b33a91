#include "SdlRenderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "runtime/render/FillPolicy.h"
#include "runtime/render/KeptPart.h"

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
        if (t.texture != nullptr) SDL_DestroyTexture(t.texture);
    if (m_white != nullptr) SDL_DestroyTexture(m_white);
    if (m_soft != nullptr) SDL_DestroyTexture(m_soft);
}

void SdlRenderer::forget(std::uint64_t textureId) {
    auto found = m_textures.find(textureId);
    if (found == m_textures.end()) return;
    if (found->second.texture != nullptr) SDL_DestroyTexture(found->second.texture);
    m_textures.erase(found);
}

namespace {

bool allOpaque(const rt::Image& image) {
    const std::uint8_t* p = image.rgba.data();
    const std::uint8_t* end = p + image.rgba.size();
    for (p += 3; p < end; p += 4)
        if (*p != 255) return false;
    return true;
}

// Blend modes of a batch: the two of the render list, and none for opaque pictures.
constexpr int kBlendNormal = 0, kBlendAdditive = 1, kBlendNone = 2;

bool nearWhole(float v) {
    return std::fabs(v - std::round(v)) < 1e-3f;
}

bool nearEqual(float a, float b) {
    return std::fabs(a - b) < 1e-3f;
}

}  // namespace

// A quad that shows its texels one to one on whole output pixels puts every pixel centre on a
// texel centre, where linear filtering gives that texel itself: sampling the nearest texel draws
// the same pixels, and a software GL does it several times faster (a full-screen background at
// the design size, say).
bool SdlRenderer::texelForPixel(const rt::RenderQuad& q, Mapping m) {
    const rt::Texture* t = q.texture;
    if (t == nullptr || t->image.empty()) return false;
    const float tw = static_cast<float>(t->width()), th = static_cast<float>(t->height());
    float x[4], y[4], u[4], v[4];
    for (int i = 0; i < 4; ++i) {
        x[i] = q.pos[i].x * m.sx;
        y[i] = (m.designHeight - q.pos[i].y) * m.sy;
        u[i] = q.uv[i].x * tw;
        v[i] = q.uv[i].y * th;
    }
    // Corner 1 beside corner 0 and corner 3 above or below it, on screen and in the picture.
    if (!nearEqual(y[1], y[0]) || !nearEqual(x[3], x[0]) || !nearEqual(v[1], v[0]) ||
        !nearEqual(u[3], u[0]))
        return false;
    if (!nearEqual(std::fabs(x[1] - x[0]), std::fabs(u[1] - u[0])) ||
        !nearEqual(std::fabs(y[3] - y[0]), std::fabs(v[3] - v[0])))
        return false;
    return nearWhole(x[0]) && nearWhole(y[0]) && nearWhole(x[1]) && nearWhole(y[3]) &&
           nearWhole(u[0]) && nearWhole(v[0]) && nearWhole(u[1]) && nearWhole(v[3]);
}

SdlRenderer::Uploaded SdlRenderer::textureFor(const rt::Texture* texture) {
    if (texture == nullptr || texture->image.empty()) return {m_white, true};
    auto found = m_textures.find(texture->id);
    if (found != m_textures.end())
        return found->second.texture != nullptr ? found->second : Uploaded{m_white, true};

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
    const Uploaded uploaded{t, t != nullptr && allOpaque(image)};
    m_textures.emplace(texture->id, uploaded);
    return t != nullptr ? uploaded : Uploaded{m_white, true};
}

void SdlRenderer::flush(SDL_Texture* texture, int blendMode, bool nearest) {
    if (m_indices.empty()) return;
    if (texture != nullptr) {
        SDL_SetTextureScaleMode(texture, nearest ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
        SDL_SetTextureBlendMode(texture, blendMode == kBlendAdditive ? SDL_BLENDMODE_ADD
                                         : blendMode == kBlendNone   ? SDL_BLENDMODE_NONE
                                                                     : SDL_BLENDMODE_BLEND);
        SDL_RenderGeometry(m_renderer, texture, m_vertices.data(),
                           static_cast<int>(m_vertices.size()), m_indices.data(),
                           static_cast<int>(m_indices.size()));
    }
    m_vertices.clear();
    m_indices.clear();
}

void SdlRenderer::draw(const rt::RenderList& list, rt::Size design, const SDL_Rect& area,
                       rt::Color4B bands, int stripHeight) {
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(m_renderer, &outW, &outH);
    SDL_RenderSetViewport(m_renderer, nullptr);
    SDL_SetRenderDrawColor(m_renderer, bands.r, bands.g, bands.b, 255);
    SDL_RenderClear(m_renderer);
    if (stripHeight > 0) {
        const SDL_Rect strip{0, outH - stripHeight, outW, stripHeight};
        SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 255);
        SDL_RenderFillRect(m_renderer, &strip);
    }
    if (area.w <= 0 || area.h <= 0) return;
    // Drawn into the area as into a whole output of its size: the viewport moves every quad and
    // the soft runs' copy, and clears the area alone (a clear ignores the viewport).
    SDL_RenderSetViewport(m_renderer, &area);
    SDL_SetRenderDrawColor(m_renderer, list.clearColor.r, list.clearColor.g, list.clearColor.b,
                           255);
    const SDL_Rect inside{0, 0, area.w, area.h};
    SDL_RenderFillRect(m_renderer, &inside);
    drawArea(list, design, area.w, area.h);
    SDL_RenderSetViewport(m_renderer, nullptr);
}

void SdlRenderer::draw(const rt::RenderList& list, rt::Size design, int areaHeight) {
    int outW = 0, outH = 0;
    SDL_GetRendererOutputSize(m_renderer, &outW, &outH);
    outH = std::min(outH, areaHeight);
    SDL_SetRenderDrawColor(m_renderer, list.clearColor.r, list.clearColor.g, list.clearColor.b,
                           255);
    SDL_RenderClear(m_renderer);
    drawArea(list, design, outW, outH);
}

void SdlRenderer::drawArea(const rt::RenderList& list, rt::Size design, int outW, int outH) {
    if (design.width <= 0 || design.height <= 0 || outW <= 0 || outH <= 0) return;

    const Mapping m{static_cast<float>(outW) / design.width,
                    static_cast<float>(outH) / design.height, design.height};
    const rt::RenderQuad* const first = list.quads().data();
    const rt::RenderQuad* const last = first + list.quads().size();
    const rt::RenderQuad* at = first;
    m_largestSoftDivisor = 1;
    while (at != last) {
        const rt::RenderRun run = rt::nextRun(at, last, {m.sx, m.sy, m.designHeight}, outW, outH);
        if (run.divisor > 1 && !m_softUnavailable)
            drawSoftRun(at, run, m);
        else
            drawQuads(at, run.end, m);
        if (run.soft && !m_softUnavailable)
            m_largestSoftDivisor = std::max(m_largestSoftDivisor, run.divisor);
        at = run.end;
    }
}

void SdlRenderer::drawQuads(const rt::RenderQuad* begin, const rt::RenderQuad* end, Mapping m) {
    SDL_Texture* batchTexture = nullptr;
    int batchBlend = kBlendNormal;
    bool batchNearest = false;
    rt::RenderQuad kept;
    for (const rt::RenderQuad* listed = begin; listed != end; ++listed) {
        if (listed->color.a == 0 || !rt::keptPart(*listed, kept)) continue;
        const rt::RenderQuad* q = &kept;
        const Uploaded u = textureFor(q->texture);
        const int blend = q->blend == rt::BlendMode::Additive ? kBlendAdditive
                          : u.opaque && q->color.a == 255     ? kBlendNone
                                                              : kBlendNormal;
        const bool nearest = texelForPixel(*q, m);
        if (u.texture != batchTexture || blend != batchBlend || nearest != batchNearest) {
            flush(batchTexture, batchBlend, batchNearest);
            batchTexture = u.texture;
            batchBlend = blend;
            batchNearest = nearest;
        }
        const int base = static_cast<int>(m_vertices.size());
        const SDL_Color color{q->color.r, q->color.g, q->color.b, q->color.a};
        for (int i = 0; i < 4; ++i) {
            SDL_Vertex v;
            // Design units have y up from the bottom; the output has y down from the top.
            v.position = {q->pos[i].x * m.sx, (m.designHeight - q->pos[i].y) * m.sy};
            v.color = color;
            // A solid's coordinates are its rectangle's, which SDL would refuse (dropping the
            // whole batch): it samples the white texel's middle instead.
            v.tex_coord =
                q->texture != nullptr ? SDL_FPoint{q->uv[i].x, q->uv[i].y} : SDL_FPoint{0.5f, 0.5f};
            m_vertices.push_back(v);
        }
        for (int i : {0, 1, 2, 0, 2, 3}) m_indices.push_back(base + i);
    }
    flush(batchTexture, batchBlend, batchNearest);
}

SDL_Texture* SdlRenderer::softTarget(int width, int height) {
    if (m_soft != nullptr && m_softW == width && m_softH == height) return m_soft;
    if (m_soft != nullptr) SDL_DestroyTexture(m_soft);
    m_soft = nullptr;
    m_softW = m_softH = 0;
    if (SDL_RenderTargetSupported(m_renderer) == SDL_FALSE) {
        m_softUnavailable = true;
        m_log.info("the renderer cannot draw offscreen: particles are drawn at full resolution");
        return nullptr;
    }
    SDL_Texture* t = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET,
                                       width, height);
    // What the picture holds is premultiplied by its own alpha (see drawSoftRun), so it goes over
    // the frame as colour plus the frame times one minus alpha.
    const SDL_BlendMode premultiplied = SDL_ComposeCustomBlendMode(
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    if (t == nullptr || SDL_SetTextureBlendMode(t, premultiplied) != 0 ||
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear) != 0) {
        m_log.info(std::string("particles are drawn at full resolution (no offscreen picture: ") +
                   SDL_GetError() + ")");
        if (t != nullptr) SDL_DestroyTexture(t);
        m_softUnavailable = true;
        return nullptr;
    }
    m_soft = t;
    m_softW = width;
    m_softH = height;
    return t;
}

void SdlRenderer::drawSoftRun(const rt::RenderQuad* begin, const rt::RenderRun& run, Mapping m) {
    const int k = run.divisor;
    SDL_Texture* target = softTarget(run.targetW, run.targetH);
    if (target == nullptr || SDL_SetRenderTarget(m_renderer, target) != 0) {
        m_softUnavailable = true;
        drawQuads(begin, run.end, m);
        return;
    }
    // Normal blending into transparent black leaves colour times alpha with the alpha of "over";
    // additive blending adds colour times alpha and keeps the alpha. Either way the picture is
    // premultiplied, and the one copy over the frame equals drawing each quad there in turn.
    SDL_SetRenderDrawColor(m_renderer, 0, 0, 0, 0);
    SDL_RenderClear(m_renderer);
    const float inv = 1.0f / static_cast<float>(k);
    drawQuads(begin, run.end, {m.sx * inv, m.sy * inv, m.designHeight});
    SDL_SetRenderTarget(m_renderer, nullptr);
    if (run.empty()) return;
    const SDL_Rect src{run.x0, run.y0, run.x1 - run.x0, run.y1 - run.y0};
    const SDL_Rect dst{run.x0 * k, run.y0 * k, (run.x1 - run.x0) * k, (run.y1 - run.y0) * k};
    SDL_RenderCopy(m_renderer, target, &src, &dst);
}

void SdlRenderer::drawOverlay(const std::vector<hosts::OverlayQuad>& quads) {
    SDL_Texture* batchTexture = nullptr;
    for (const hosts::OverlayQuad& q : quads) {
        SDL_Texture* t = textureFor(q.texture).texture;
        if (t != batchTexture) {
            flush(batchTexture, kBlendNormal, false);
            batchTexture = t;
        }
        const int base = static_cast<int>(m_vertices.size());
        const SDL_Color color{q.color.r, q.color.g, q.color.b, q.color.a};
        const float xs[4] = {q.x, q.x + q.w, q.x + q.w, q.x};
        const float ys[4] = {q.y, q.y, q.y + q.h, q.y + q.h};
        const float us[4] = {q.u0, q.u1, q.u1, q.u0};
        const float vs[4] = {q.v0, q.v0, q.v1, q.v1};
        for (int i = 0; i < 4; ++i) {
            SDL_Vertex v;
            v.position = {xs[i], ys[i]};
            v.color = color;
            v.tex_coord = {us[i], vs[i]};
            m_vertices.push_back(v);
        }
        for (int i : {0, 1, 2, 0, 2, 3}) m_indices.push_back(base + i);
    }
    flush(batchTexture, kBlendNormal, false);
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
