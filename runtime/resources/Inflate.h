#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rt {

// Our own inflate, the one every build reads pictures with (zlib is slower at them, and the
// browser build has none): raw deflate, zlib streams and gzip members. Their checksums are not
// checked (a PNG's chunk checksums cover its compressed bytes). Output is capped at `limit` bytes
// so a damaged stream cannot ask for unbounded memory; any damage gives false and a reason.
bool inflateRaw(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out,
                std::size_t limit, std::string& error, std::size_t* consumed = nullptr);
bool inflateZlib(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out,
                 std::size_t limit, std::string& error);
bool inflateGzip(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out,
                 std::size_t limit, std::string& error);

}  // namespace rt
