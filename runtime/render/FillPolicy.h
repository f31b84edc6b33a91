#pragma once

#include "runtime/base/Geometry.h"
#include "runtime/render/RenderList.h"

namespace rt {

// Where a GPU renderer spends its fill, written once so that every renderer and the fill count
// follow the same rule. Fill, not the quads' number, is what a phone's GPU (or a software GL) runs
// short of: a burning car is some three thousand large blended puffs a frame. A run of soft quads
// (consecutive in the render list) is drawn into an offscreen picture a divisor smaller across,
// premultiplied, anchored at the output's top-left corner, and copied over the frame in one
// stretched quad covering only the texels the run touched; how much smaller follows the run's own
// puffs, their size on the output and their pictures' detail, so that each looks the same.

// Output pixels per design unit (y down from the top of the output).
struct OutputMapping {
    float sx = 1, sy = 1, designHeight = 0;
};

// How many times fewer pixels across a run of soft quads is drawn with, given the run's mean
// quad side in output pixels and the mean width of their pictures in texels (0: none): 1 (full
// resolution) for small ones, at most kMaxSoftDivisor. A puff keeps a dozen texels across, and a
// third of its picture's own.
int softDivisor(float meanSide, float meanPictureWidth = 0);
constexpr int kMaxSoftDivisor = 6;

// A run of the render list as a GPU renderer draws it: up to `end`, quads that are all soft or
// all not. A soft run also ends where the picture changes to one whose puffs want another
// divisor (the accident's small flames and big smoke), so that each is drawn as small as it may
// be; and one whose offscreen pixels and copy would fill more than drawing it directly (a few
// puffs spread wide) is drawn directly. A soft run with a divisor above 1 is drawn into a targetW x
// targetH picture for an output of outW x outH pixels, of which the texels x0..x1, y0..y1 (rows
// from the top, ends excluded) go over the output k times as far; with divisor 1 it is drawn
// directly.
struct RenderRun {
    const RenderQuad* end = nullptr;
    bool soft = false;
    int divisor = 1;
    int targetW = 0, targetH = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};
// The run that starts at `at` (before `last`). Quads that draw nothing (no opacity) neither size
// the puffs nor widen the box.
RenderRun nextRun(const RenderQuad* at, const RenderQuad* last, OutputMapping m, int outW,
                  int outH);

// Screens' worth of pixels a GPU renderer fills to draw the list over an outW x outH output:
// each quad's drawn part (rt::keptPart) clipped to the output, the quads of a soft run at their
// offscreen picture's pixels plus the copy over the frame. Clears are not counted (GPUs clear
// without shading). `offscreen` false counts every quad at full resolution, as a renderer that
// cannot draw offscreen fills.
double filledScreens(const RenderList& list, Size design, int outW, int outH,
                     bool offscreen = true);

}  // namespace rt
