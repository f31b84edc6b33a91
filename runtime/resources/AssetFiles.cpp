/*
 * Gives file access inside one root folder, keeping to relative names. The static helpers check
 * and build path strings without touching the disk. exists() applies that check before it looks,
 * read() and readStart() go through exists(), and list() checks its folder itself. Failures come
 * back as false or a shorter list.
 */
#include "runtime/resources/AssetFiles.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace rt {

// Splits at both slash kinds and refuses a segment that is exactly "..", so "a/../b" fails while
// "a/..b" passes. An empty folder name is refused too.
bool AssetSource::isSafePath(const std::string& path) {
    if (path.empty() || path[0] == '/' || path[0] == '\\') return false;
    if (path.size() >= 2 && path[1] == ':') return false;  // a drive letter
    if (path.find('\0') != std::string::npos) return false;
    std::size_t start = 0;
    // The bound includes size() because "a/" ends in an empty segment at start == 2, where
    // compare() is still legal; one further it would throw.
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

std::string AssetSource::directoryOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string AssetSource::join(const std::string& dir, const std::string& rel) {
    if (dir.empty()) return rel;
    if (rel.empty()) return dir;
    if (dir.back() == '/') return dir + rel;
    return dir + "/" + rel;
}

AssetFiles::AssetFiles(std::string root) : m_root(std::move(root)) {}

bool AssetFiles::exists(const std::string& relativePath) const {
    if (!isSafePath(relativePath)) return false;
    std::error_code ec;
    // The error_code overload turns a file system error into false instead of an exception.
    return std::filesystem::is_regular_file(join(m_root, relativePath), ec);
}

std::vector<std::string> AssetFiles::list(const std::string& folder,
                                          const std::string& suffix) const {
    std::vector<std::string> out;
    if (!isSafePath(folder)) return out;
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path base = fs::path(m_root);
    // An error while opening or advancing ends the walk, and what was found so far is still
    // returned.
    for (fs::recursive_directory_iterator it(base / folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string rel = it->path().lexically_relative(base).generic_string();
        // The length test comes first because the subtraction would wrap for a name shorter than
        // the suffix.
        if (rel.size() >= suffix.size() &&
            rel.compare(rel.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.push_back(std::move(rel));
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool AssetFiles::read(const std::string& relativePath, std::vector<std::uint8_t>& out) const {
    out.clear();
    if (!exists(relativePath)) return false;
    std::ifstream in(join(m_root, relativePath), std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    if (size < 0) return false;
    in.seekg(0, std::ios::beg);
    out.resize(static_cast<std::size_t>(size));
    // An empty file skips the read and succeeds with `out` empty.
    if (size > 0 && !in.read(reinterpret_cast<char*>(out.data()), size)) {
        out.clear();
        return false;
    }
    return true;
}

bool AssetFiles::readStart(const std::string& relativePath, std::size_t maxBytes,
                           std::vector<std::uint8_t>& out) const {
    out.clear();
    if (!exists(relativePath)) return false;
    std::ifstream in(join(m_root, relativePath), std::ios::binary);
    if (!in) return false;
    out.resize(maxBytes);
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(maxBytes));
    // A file shorter than maxBytes sets eof and fail but not bad, so only bad() means failure
    // here; gcount() then gives the real length.
    if (in.bad()) {
        out.clear();
        return false;
    }
    out.resize(static_cast<std::size_t>(in.gcount()));
    return true;
}

}  // namespace rt
