#include "runtime/resources/PngCodec.h"

#include "runtime/resources/PngDecoder.h"

namespace rt {

// One reader on every build: what the game ships decodes the same bytes on every platform, and a
// file it cannot read is refused with its reason rather than handed to another library.
bool decodePng(const std::uint8_t* data, std::size_t size, Image& out, std::string& error) {
    return decodePngBuiltIn(data, size, out, error);
}

}  // namespace rt
