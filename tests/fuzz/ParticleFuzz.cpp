#include "FuzzInput.h"
#include "runtime/render/Rasterizer.h"
#include "runtime/render/RenderList.h"
#include "runtime/resources/ParticleDescription.h"
#include "runtime/resources/Plist.h"
#include "runtime/scene/ParticleSystem.h"

// A particle file, all the way to pixels: read it, run an emitter on it for a second, then draw
// what it made (sizes, positions and colours from the file reach the rasterizer's arithmetic).
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    rt::PlistValue root;
    std::string error;
    if (!rt::parsePlist(fuzz::text(data, size), root, error)) return 0;
    rt::ParticleDescription description;
    if (!rt::parseParticleDescription(root, description, error)) return 0;
    description.texture = nullptr;  // drawn as plain squares; the picture has its own target

    rt::ParticleSystem emitter(description);
    emitter.setPosition(320, 480);
    emitter.resetSystem();
    rt::RenderList list;
    rt::Rasterizer rasterizer;
    rt::Image frame;
    frame.width = 64;
    frame.height = 96;
    frame.rgba.resize(64 * 96 * 4);
    for (int step = 0; step < 6; ++step) {
        emitter.update(1.0f / 6);
        list.clear();
        emitter.visit(list, rt::AffineTransform());
        rasterizer.draw(list, frame, {640, 960});
    }
    return 0;
}
