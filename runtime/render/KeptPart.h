#pragma once

#include "runtime/render/RenderList.h"

namespace rt {

// A quad's texture coordinates are fractions of the whole picture, also for a picture trimmed
// at build time to what it shows (see Image): every producer of quads and the software
// rasterizer then see one picture whatever its storage. A renderer that uploads the stored
// pixels as they are draws the quad as the part of it that covers them instead, with texture
// coordinates of the stored pixels, so that no fill is spent on the transparency trimmed away.
//
// False when the quad covers none of the stored pixels. A quad on a whole picture (or none) is
// copied as it is. The texture coordinates given are within 0..1. Sprites always show their
// picture straight along the quad's sides; a quad that shows it slanted (a parallelogram cut
// of it) is not cut down, and its texture coordinates are only clamped.
bool keptPart(const RenderQuad& q, RenderQuad& out);

}  // namespace rt
