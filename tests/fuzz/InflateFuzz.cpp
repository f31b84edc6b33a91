#include "FuzzInput.h"
#include "runtime/resources/Inflate.h"

// Our own inflate, as the PNG reader (zlib streams) and embedded particle pictures (gzip) use it:
// never more output than the limit it is given.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kLimit = 1 << 20;
    std::vector<std::uint8_t> out;
    std::string error;
    if (rt::inflateZlib(data, size, out, kLimit, error) && out.size() > kLimit)
        fuzz::fail("zlib output past its limit");
    out.clear();
    if (rt::inflateGzip(data, size, out, kLimit, error) && out.size() > kLimit)
        fuzz::fail("gzip output past its limit");
    return 0;
}
