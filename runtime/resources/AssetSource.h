#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rt {

// Where a host's asset tree lives: a folder on disk, the files a browser page preloaded, an
// Android package. Paths are relative to the tree's root and use '/'; a source refuses any path
// that is absolute or has a ".." segment, so no asset name can reach outside the tree.
class AssetSource {
public:
    virtual ~AssetSource() = default;

    // Reads the whole file; false (and `out` empty) when the path is refused, absent or unreadable.
    virtual bool read(const std::string& relativePath, std::vector<std::uint8_t>& out) const = 0;
    // Reads at most the first `maxBytes` of the file, for a look at its header; false as `read`.
    // A source that cannot read part of a file reads it whole and keeps the start.
    virtual bool readStart(const std::string& relativePath, std::size_t maxBytes,
                           std::vector<std::uint8_t>& out) const {
        if (!read(relativePath, out)) return false;
        if (out.size() > maxBytes) out.resize(maxBytes);
        return true;
    }
    virtual bool exists(const std::string& relativePath) const = 0;
    // Names the tree in messages ("assets folder build/assets").
    virtual std::string describe() const = 0;
    // Every file under the folder (at any depth) whose name ends in `suffix`, sorted; a source
    // that cannot list gives none, which only means nothing is decoded ahead.
    virtual std::vector<std::string> list(const std::string& folder,
                                          const std::string& suffix) const {
        (void)folder;
        (void)suffix;
        return {};
    }

    static bool isSafePath(const std::string& relativePath);
    // "a/b/c.png" -> "a/b"; "c.png" -> "".
    static std::string directoryOf(const std::string& path);
    // Joins with one '/'; an empty folder gives `rel` unchanged.
    static std::string join(const std::string& dir, const std::string& rel);
};

}  // namespace rt
