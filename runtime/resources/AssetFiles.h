#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/resources/AssetSource.h"

namespace rt {

// The asset tree as a folder of the file system (also what a browser page's preloaded files look
// like from inside the page).
class AssetFiles : public AssetSource {
public:
    explicit AssetFiles(std::string root);

    bool read(const std::string& relativePath, std::vector<std::uint8_t>& out) const override;
    bool readStart(const std::string& relativePath, std::size_t maxBytes,
                   std::vector<std::uint8_t>& out) const override;
    bool exists(const std::string& relativePath) const override;
    std::string describe() const override { return "assets folder " + m_root; }
    std::vector<std::string> list(const std::string& folder,
                                  const std::string& suffix) const override;
    std::string root() const { return m_root; }

private:
    std::string m_root;
};

}  // namespace rt
