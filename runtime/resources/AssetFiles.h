#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rt {

// Read-only access to the asset tree. Paths are relative to the root and use '/'; a path that is
// absolute or has a ".." segment is refused, so no asset name can reach outside the tree.
class AssetFiles {
public:
    explicit AssetFiles(std::string root);

    // Reads the whole file; false (and `out` empty) when the path is refused, absent or unreadable.
    bool read(const std::string& relativePath, std::vector<std::uint8_t>& out) const;
    bool exists(const std::string& relativePath) const;
    std::string root() const { return m_root; }

    static bool isSafePath(const std::string& relativePath);
    // "a/b/c.png" -> "a/b"; "c.png" -> "".
    static std::string directoryOf(const std::string& path);
    // Joins with one '/'; an empty folder gives `rel` unchanged.
    static std::string join(const std::string& dir, const std::string& rel);

private:
    std::string m_root;
};

}  // namespace rt
