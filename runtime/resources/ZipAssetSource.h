#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/resources/AssetSource.h"

namespace rt {

// The asset tree inside a zip archive, as an Android package holds it: every entry stored
// (uncompressed), so a file is read straight from its offset in the archive with pread, which any
// number of threads may do at once. The index comes from the central directory once, at open;
// an archive that is damaged or could make a read go wrong is refused whole, with the reason:
// compressed or encrypted entries, sizes or offsets past the end, entries that overlap each
// other or the directory, unsafe or repeated names, zip64. A file whose bytes do not match their
// checksum when read whole reads as missing, so the resource cache reports it like any other.
class ZipAssetSource : public AssetSource {
public:
    // `path` may name a folder inside the archive after "!/" ("base.apk!/assets"): only the
    // entries under it are the tree, and only they are checked (a package's code and resources
    // around them may be compressed). Null, with `error` set, when the archive is refused.
    static std::shared_ptr<ZipAssetSource> open(const std::string& path, std::string& error);
    // An archive at [start, start + length) of an open file, as AAsset_openFileDescriptor hands
    // one out; the source owns the descriptor from here on (closed even when refused).
    static std::shared_ptr<ZipAssetSource> fromDescriptor(int fd, std::int64_t start,
                                                          std::int64_t length,
                                                          const std::string& name,
                                                          const std::string& folder,
                                                          std::string& error);
    ~ZipAssetSource() override;
    ZipAssetSource(const ZipAssetSource&) = delete;
    ZipAssetSource& operator=(const ZipAssetSource&) = delete;

    bool read(const std::string& relativePath, std::vector<std::uint8_t>& out) const override;
    bool readStart(const std::string& relativePath, std::size_t maxBytes,
                   std::vector<std::uint8_t>& out) const override;
    bool exists(const std::string& relativePath) const override;
    std::string describe() const override { return "assets archive " + m_name; }
    std::vector<std::string> list(const std::string& folder,
                                  const std::string& suffix) const override;

    std::size_t fileCount() const { return m_entries.size(); }

    // Writes every file of the tree under `folder` (made where missing), each whole or not at all
    // (written beside its place, then renamed into it), so a tree read meanwhile never sees half
    // a file. Stops at the first file that fails its checksum or cannot be written: false with
    // the reason, the files written before it kept. For pictures fetched after launch, which then
    // read like the rest of the tree.
    bool extractTo(const std::string& folder, std::string& error) const;

private:
    struct Entry {
        std::int64_t offset = 0;  // of the data, from the archive's start
        std::int64_t size = 0;
        std::uint32_t crc = 0;
    };
    ZipAssetSource(int fd, std::int64_t start, std::int64_t length, std::string name);
    bool index(const std::string& folder, std::string& error);
    bool readAt(std::int64_t offset, std::size_t size, std::uint8_t* out) const;
    const Entry* find(const std::string& relativePath) const;

    int m_fd = -1;
    std::int64_t m_start = 0;
    std::int64_t m_length = 0;
    std::string m_name;
    std::map<std::string, Entry> m_entries;
};

// A folder, or a zip archive (a regular file, or "ARCHIVE!/FOLDER"). Null, with `error` set, when
// an archive is refused; a folder is never refused here (its files are looked for when read).
std::shared_ptr<const AssetSource> openAssetTree(const std::string& path, std::string& error);

}  // namespace rt
