// The headless host's frames for the Android library's drawn ones: plays a QA script as the
// headless host does and writes each `shot NAME-WxH` as the software rasterizer draws the frame of
// that moment at W x H pixels (the game's part of a phone's surface), where the headless host's
// own shots are always 640 x 960.
//   android_reference_frames ASSETS SCRIPT OUT_DIR
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "HeadlessHost.h"
#include "runtime/qa/Script.h"
#include "runtime/render/PngWriter.h"
#include "runtime/render/Rasterizer.h"

namespace {

bool sizeOf(const std::string& name, int& w, int& h) {
    const std::size_t dash = name.rfind('-');
    return dash != std::string::npos &&
           std::sscanf(name.c_str() + dash + 1, "%dx%d", &w, &h) == 2 && w > 0 && h > 0 &&
           w <= 8192 && h <= 8192;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: android_reference_frames ASSETS SCRIPT OUT_DIR\n");
        return 2;
    }
    std::string text, error;
    std::vector<rt::qa::Command> script;
    if (!rt::qa::readScriptFile(argv[2], text, error) ||
        !rt::qa::parseScript(text, script, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    headless::HostOptions options;
    options.assetsDir = argv[1];
    headless::HeadlessHost host(options);
    if (!host.launch(error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    rt::Rasterizer rasterizer;
    using K = rt::qa::Command::Kind;
    for (const rt::qa::Command& c : script) {
        switch (c.kind) {
            case K::Wait:
                host.advance(c.seconds);
                break;
            case K::Tap:
                host.tap(c.x, c.y);
                break;
            case K::Down:
                host.down(c.x, c.y, c.id);
                break;
            case K::Move:
                host.move(c.x, c.y, c.id);
                break;
            case K::Up:
                host.up(c.x, c.y, c.id);
                break;
            case K::Back:
                host.back();
                break;
            case K::Shot: {
                rt::Image image;
                if (!sizeOf(c.name, image.width, image.height)) {
                    std::fprintf(stderr, "script line %d: a shot is named NAME-WxH\n", c.line);
                    return 2;
                }
                host.core().render();
                image.rgba.assign(static_cast<std::size_t>(image.width) * image.height * 4, 0);
                rasterizer.draw(host.director().renderList(), image, host.director().winSize());
                const std::string path =
                    (std::filesystem::path(argv[3]) / (c.name + ".png")).string();
                if (!rt::writePngFile(image, path)) {
                    std::fprintf(stderr, "cannot write %s\n", path.c_str());
                    return 1;
                }
                break;
            }
            default:
                std::fprintf(stderr, "script line %d: not used by these tests\n", c.line);
                return 2;
        }
    }
    return 0;
}
