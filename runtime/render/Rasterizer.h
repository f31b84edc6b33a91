#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/base/Geometry.h"
#include "runtime/render/Image.h"
#include "runtime/render/RasterQuad.h"
#include "runtime/render/RasterTextureCache.h"
#include "runtime/render/RenderList.h"

namespace rt::raster {
class BandWorkers;
}

namespace rt {

// Draws a render list into an RGBA image in software, deterministically: the same list always
// gives the same bytes. Design units map onto the target's pixels with x and y scaled
// independently and y flipped (design y = 0 is the bottom row). A pixel belongs to a quad when its
// centre lies inside; textures are sampled bilinearly with clamped edges.
//
// Every quad is drawn as the parallelogram spanned by its corners 0, 1 and 3 (what any affine
// transform of a rectangle gives); corner 2 is not consulted.
//
// A rasterizer keeps a premultiplied copy of every texture it has drawn (textures never change
// after load), so keep one for as long as its textures live and reuse it from frame to frame: a
// steady frame then allocates nothing.
class Rasterizer {
public:
    Rasterizer();
    ~Rasterizer();
    Rasterizer(const Rasterizer&) = delete;
    Rasterizer& operator=(const Rasterizer&) = delete;

    // Draws with `threads` threads in all, the caller among them, each taking horizontal bands of
    // the target and drawing every quad clipped to its band: every pixel is computed as on one
    // thread, so the bytes are the same for every count. 0 (the default) draws on the calling
    // thread without bands; a platform without threads draws so whatever the count.
    void setThreads(int threads);
    int threads() const { return m_threads; }

    // Clears `target` (sized by the caller; resized only if its pixel buffer does not match its
    // size) to the list's clear colour, then draws every quad in order.
    void draw(const RenderList& list, Image& target, Size designSize);
    // The same bytes as draw(), for a caller that hands the same target back frame after frame
    // untouched: only the pixels that the quads changed since the previous call can have changed
    // are cleared and drawn again. Anything else (another target, a new size, a new clear colour,
    // the first call) draws the whole frame.
    void drawChanges(const RenderList& list, Image& target, Size designSize);
    // Drops the copy of a texture whose pixels its owner has released.
    void forget(std::uint64_t textureId) { m_textures.forget(textureId); }

private:
    // An inclusive pixel rectangle.
    struct Box {
        int x0, y0, x1, y1;
    };
    // A quad of the list set up for drawing, once a frame however many bands draw it.
    struct Prepared {
        const RenderQuad* quad = nullptr;
        raster::RasterQuad s;
        const raster::RasterTextureCache::Entry* texture = nullptr;
        bool finite = false;
    };
    struct Rows {
        int y0, y1;
    };
    // Row buffers of one drawing thread.
    struct Scratch {
        std::vector<std::int32_t> texelX;  // one row's sample positions, 24.8 texels
        std::vector<std::int32_t> texelY;
        std::vector<std::int32_t> columns;     // a quad's texel x by column, when rows share them
        std::vector<std::uint16_t> columnMix;  // one row's texel columns mixed vertically
        // For grey pictures: each column's texel column + 1 and horizontal weights, and one row's
        // vertical mixes in pairs.
        std::vector<std::int32_t> index, weights, pairs;
        std::vector<int> firstAt;  // by texel column + 1, the first pixel reading it or past it
    };
    void prepare(const RenderList& list, const Image& target, float scaleX, float scaleY);
    // Clears the boxes of m_damage and draws the prepared quads into them.
    void paint(Color4B clearColor, Image& target);
    // Draws every prepared quad within `clip`, each in the steps below.
    void drawPrepared(Image& target, const Box& clip, Scratch& scratch) const;
    // One quad's drawing within a clip: what every row of it shares.
    struct Run;
    static Run runOf(const Prepared& p, const Box& clip);
    // For a quad neither turned nor sheared: the columns it covers (the same on every row) and
    // their texel positions, worked out once. False when it covers none within the clip.
    static bool findColumns(Run& r, Scratch& scratch);
    // A grey picture's rows, eight pixels at a time (processors with AVX2).
    static void drawGreyRows(const Run& r, Image& target, Scratch& scratch);
    // One row of any other quad: its covered run found, then drawn by the fastest path that
    // gives the per-pixel loop's bytes.
    static void drawRow(const Run& r, int y, Image& target, Scratch& scratch);
    void addDamage(const Box& b);
    void remember(const RenderList& list, const Image& target, Size designSize);

    raster::RasterTextureCache m_textures;
    // What the previous drawChanges() call drew, to tell what changed since.
    std::vector<RenderQuad> m_previous;
    std::vector<const std::uint8_t*> m_previousPixels;  // each quad's texture pixels then
    const Image* m_previousTarget = nullptr;
    const std::uint8_t* m_previousBuffer = nullptr;
    int m_previousWidth = 0, m_previousHeight = 0;
    Size m_previousDesign;
    Color4B m_previousClear;
    bool m_havePrevious = false;
    std::vector<Box> m_damage;  // what this frame draws, boxes that never overlap
    std::vector<Prepared> m_prepared;
    std::vector<Rows> m_rows;  // each prepared quad's rows, packed tight for the bands to skip
    // The pixels each quad of the list draws (x0 > x1 for none), this frame and the previous.
    std::vector<Box> m_boxes, m_previousBoxes;
    int m_threads = 0;
    std::unique_ptr<raster::BandWorkers> m_workers;
    std::vector<Scratch> m_scratch{1};
};

}  // namespace rt
