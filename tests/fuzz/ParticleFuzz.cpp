#include "FuzzInput.h"
#include "runtime/render/Rasterizer.h"
#include "runtime/render/RenderList.h"
#include "runtime/resources/ParticleDescription.h"
#include "runtime/resources/Plist.h"
#include "runtime/resources/PngCodec.h"
#include "runtime/resources/ResourceCache.h"
#include "runtime/scene/ParticleSystem.h"

// A particle file, all the way to pixels as the game shows it: read it, run an emitter on it for
// a second, and draw what it made with its picture (its embedded one, else the soft dot the game
// falls back to) into a frame at the design size, so that sizes, positions and colours from the
// file reach every path of the rasterizer's arithmetic.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    rt::PlistValue root;
    std::string error;
    if (!rt::parsePlist(fuzz::text(data, size), root, error)) return 0;
    rt::ParticleDescription description;
    if (!rt::parseParticleDescription(root, description, error)) {
        if (error.empty()) fuzz::fail("a refused particle description gave no reason");
        return 0;
    }
    static const rt::Texture softDot = [] {
        rt::Texture t;
        t.id = 1;
        t.image = rt::ResourceCache::softDotImage();
        return t;
    }();
    rt::Texture embedded;
    embedded.id = 2;
    const std::vector<std::uint8_t>& png = description.textureImageBytes;
    description.texture =
        !png.empty() && rt::decodePng(png.data(), png.size(), embedded.image, error) ? &embedded
                                                                                     : &softDot;

    rt::ParticleSystem emitter(description);
    emitter.setPosition(320, 480);
    emitter.resetSystem();
    rt::RenderList list;
    rt::Rasterizer rasterizer;
    rt::Image frame;
    frame.width = 640;
    frame.height = 960;
    frame.rgba.resize(640 * 960 * 4);
    for (int step = 0; step < 6; ++step) {
        emitter.update(1.0f / 6);
        list.clear();
        emitter.visit(list, rt::AffineTransform());
        rasterizer.draw(list, frame, {640, 960});
    }
    return 0;
}
