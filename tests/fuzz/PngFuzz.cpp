#include <memory>
#include <vector>

#include "FuzzInput.h"
#include "runtime/render/Image.h"
#include "runtime/resources/AssetSource.h"
#include "runtime/resources/ResourceCache.h"
#include "runtime/services/Log.h"

namespace {

// One picture file in memory, as an asset tree.
class OneFile : public rt::AssetSource {
public:
    OneFile(const std::uint8_t* data, std::size_t size) : m_bytes(data, data + size) {}
    bool read(const std::string& path, std::vector<std::uint8_t>& out) const override {
        out.clear();
        if (path != "p.png") return false;
        out = m_bytes;
        return true;
    }
    bool exists(const std::string& path) const override { return path == "p.png"; }
    std::string describe() const override { return "one fuzzed picture"; }

private:
    std::vector<std::uint8_t> m_bytes;
};

class QuietLog : public rt::Log {
public:
    void write(rt::LogLevel, const std::string&) override {}
};

}  // namespace

// A picture as the game loads it: through the resource cache under the smallest loading
// profile's decoded budget. It is either the placeholder, reported once as missing, or pixels
// that match their size and sit inside their whole picture.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QuietLog log;
    rt::ResourceCache cache(std::make_shared<OneFile>(data, size), log);
    cache.setDecodedBudget(std::size_t{128} << 20);
    int missing = 0;
    cache.setMissingAssetHandler([&](const std::string&) { ++missing; });
    const rt::Texture* t = cache.texture("p.png");
    const rt::Image& image = t->image;
    if (t->placeholder != (missing == 1) || missing > 1)
        fuzz::fail("a refused picture was not reported once as missing");
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * image.height * 4)
        fuzz::fail("a loaded picture's pixels do not match its size");
    if (image.offsetX < 0 || image.offsetY < 0 ||
        image.offsetX + image.width > image.wholeWidth() ||
        image.offsetY + image.height > image.wholeHeight())
        fuzz::fail("a trimmed picture's pixels do not fit in its whole picture");
    return 0;
}
