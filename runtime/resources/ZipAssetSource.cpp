/*
 * Serves files out of a zip archive through one open descriptor. `open` and `fromDescriptor` both
 * lead to `index`, which checks the central directory and fills the entry map with each file's
 * offset, size and checksum. After that the map is no longer changed, and lookups, reads, listing
 * and extraction work from it. Reads go through `find` and then `readAt`, which adds the archive's
 * own start within the descriptor, so the offsets kept in the map count from the archive's first
 * byte.
 */
#include "runtime/resources/ZipAssetSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "runtime/resources/AssetFiles.h"

namespace rt {

namespace {

// The signatures as little-endian numbers: 0x04034b50 is the bytes 50 4b 03 04 in the file. The
// sizes below cover only the fixed part of each record, before its name, extra field or comment.
constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndRecord = 0x06054b50;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kEndRecordSize = 22;
// The end record's comment is at most this long, so the record is within this of the end.
constexpr std::size_t kMaxComment = 0xFFFF;

// The zip checksum (CRC-32, reflected, as in PNG and gzip).
std::uint32_t crc32(const std::uint8_t* p, std::size_t n) {
    // Built on the first call; the language makes the initialisation of a local static happen once
    // even when several threads read at the same time.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xFFu] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

std::uint16_t u16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
std::uint32_t u32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

// Takes over `fd`, which the destructor closes.
ZipAssetSource::ZipAssetSource(int fd, std::int64_t start, std::int64_t length, std::string name)
    : m_fd(fd), m_start(start), m_length(length), m_name(std::move(name)) {}

ZipAssetSource::~ZipAssetSource() {
    if (m_fd >= 0) ::close(m_fd);
}

std::shared_ptr<ZipAssetSource> ZipAssetSource::open(const std::string& path, std::string& error) {
    std::string file = path, folder;
    const std::size_t bang = path.find("!/");
    if (bang != std::string::npos) {
        file = path.substr(0, bang);
        folder = path.substr(bang + 2);
    }
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "assets archive " + file + ": " + std::strerror(errno);
        return nullptr;
    }
    struct stat st {};
    // Asked of the open descriptor rather than the path, so the file checked is the one that will
    // be read. No source owns the descriptor yet, so it has to be closed here by hand.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "assets archive " + file + ": not a regular file";
        return nullptr;
    }
    return fromDescriptor(fd, 0, st.st_size, path, folder, error);
}

std::shared_ptr<ZipAssetSource> ZipAssetSource::fromDescriptor(int fd, std::int64_t start,
                                                               std::int64_t length,
                                                               const std::string& name,
                                                               const std::string& folder,
                                                               std::string& error) {
    // Made before the arguments are checked, so that each refusal below closes the descriptor
    // through the destructor. The constructor is private, which rules out make_shared.
    std::shared_ptr<ZipAssetSource> source(new ZipAssetSource(fd, start, length, name));
    if (fd < 0 || start < 0 || length < 0) {
        error = "assets archive " + name + ": no file";
        return nullptr;
    }
    std::string why;
    if (!source->index(folder, why)) {
        error = "assets archive " + name + " refused: " + why;
        return nullptr;
    }
    return source;
}

// Reads all `size` bytes or fails; `offset` counts from the archive's start and the range must lie
// within its length. pread leaves the descriptor's shared position alone, which is what lets
// threads read at once.
bool ZipAssetSource::readAt(std::int64_t offset, std::size_t size, std::uint8_t* out) const {
    if (offset < 0 ||
        static_cast<std::uint64_t>(offset) + size > static_cast<std::uint64_t>(m_length))
        return false;
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got =
            ::pread(m_fd, out + done, size - done,
                    static_cast<off_t>(m_start + offset + static_cast<std::int64_t>(done)));
        // A signal may interrupt the read before any byte arrives, which is no failure. A result
        // of 0 means the file ended early, and retrying would loop for ever.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

// Works from the end backwards: end record, central directory, then each entry's local header, and
// last the overlaps between entries. A failure can leave `m_entries` partly filled, so the source
// must be dropped then, as `fromDescriptor` does.
bool ZipAssetSource::index(const std::string& folder, std::string& error) {
    if (!folder.empty() && !isSafePath(folder)) {
        error = "the folder '" + folder + "' is not a path inside the archive";
        return false;
    }
    // The end record: the last signature within reach of the end that fits in the archive.
    const std::size_t tail = static_cast<std::size_t>(
        std::min<std::int64_t>(m_length, static_cast<std::int64_t>(kEndRecordSize + kMaxComment)));
    if (tail < kEndRecordSize) {
        error = "too short for a zip archive";
        return false;
    }
    std::vector<std::uint8_t> end(tail);
    if (!readAt(m_length - static_cast<std::int64_t>(tail), tail, end.data())) {
        error = "cannot read its end";
        return false;
    }
    // One past the last place a record fits, since the loop condition steps back before the body
    // runs: a tail of 22 bytes starts at 1 and tests 0.
    std::size_t at = tail - kEndRecordSize + 1;
    bool found = false;
    while (at-- > 0) {
        // The signature may also occur inside a comment, so the record's comment must end exactly
        // at the end of the archive. With a tail of 65557 and a comment of 5, only position 65530
        // fits: 65530 + 22 + 5.
        if (u32(&end[at]) == kEndRecord && at + kEndRecordSize + u16(&end[at + 20]) == tail) {
            found = true;
            break;
        }
    }
    if (!found) {
        error = "no end of central directory record";
        return false;
    }
    const std::uint8_t* e = &end[at];
    const std::int64_t endOffset = m_length - static_cast<std::int64_t>(tail - at);
    const std::uint16_t disk = u16(e + 4), cdDisk = u16(e + 6);
    const std::uint16_t count = u16(e + 10);
    const std::uint32_t cdSize = u32(e + 12), cdOffset = u32(e + 16);
    if (disk != 0 || cdDisk != 0 || u16(e + 8) != count) {
        error = "split over several disks";
        return false;
    }
    // All ones in these fields means that the real value stands in a zip64 record.
    if (count == 0xFFFF || cdSize == 0xFFFFFFFF || cdOffset == 0xFFFFFFFF) {
        error = "zip64 archives are not read";
        return false;
    }
    // Added in 64 bits, so two large 32-bit values cannot wrap. It also bounds the buffer below by
    // the archive's length.
    if (static_cast<std::int64_t>(cdOffset) + cdSize > endOffset) {
        error = "the central directory runs past its end record";
        return false;
    }
    std::vector<std::uint8_t> cd(cdSize);
    if (!readAt(cdOffset, cdSize, cd.data())) {
        error = "cannot read the central directory";
        return false;
    }

    // The stretch of the archive an entry takes up, from its local header to the end of its data.
    struct Span {
        std::int64_t from, to;
        std::string name;
    };
    std::vector<Span> spans;
    // The slash keeps a folder "assets" from also matching "assets2/a.png".
    const std::string prefix = folder.empty() ? std::string() : folder + "/";
    std::size_t p = 0;
    for (unsigned i = 0; i < count; ++i) {
        if (p + kCentralHeaderSize > cd.size() || u32(&cd[p]) != kCentralHeader) {
            error = "central directory entry " + std::to_string(i) + " is damaged";
            return false;
        }
        const std::uint8_t* h = &cd[p];
        const std::uint16_t flags = u16(h + 8), method = u16(h + 10);
        const std::uint32_t crc = u32(h + 16), packed = u32(h + 20), size = u32(h + 24);
        const std::size_t nameLen = u16(h + 28), extraLen = u16(h + 30), commentLen = u16(h + 32);
        const std::uint32_t local = u32(h + 42);
        // Must come before the name is taken, which would otherwise be read past the directory's
        // bytes.
        if (p + kCentralHeaderSize + nameLen + extraLen + commentLen > cd.size()) {
            error = "central directory entry " + std::to_string(i) + " runs past the directory";
            return false;
        }
        const std::string name(reinterpret_cast<const char*>(h + kCentralHeaderSize), nameLen);
        // Moves on before the entry is judged, so that skipping one below still leads to the next
        // header.
        p += kCentralHeaderSize + nameLen + extraLen + commentLen;
        // The rest of a package (its code, its compressed resources) is none of the tree's.
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        // An empty name must be caught first, as back() needs a character. A folder's entry ends
        // in a slash, which is taken off before the path is checked.
        if (name.empty() || name.find('\0') != std::string::npos ||
            name.find('\\') != std::string::npos ||
            !isSafePath(name.back() == '/' ? name.substr(0, name.size() - 1) : name)) {
            error = "the entry '" + name + "' names a path outside the tree";
            return false;
        }
        if ((flags & 1) != 0) {
            error = "the entry '" + name + "' is encrypted";
            return false;
        }
        // Reads copy bytes straight from the archive, so the stored and the real size have to be
        // the same.
        if (method != 0 || packed != size) {
            error = "the entry '" + name + "' is compressed (entries must be stored)";
            return false;
        }
        if (size == 0xFFFFFFFF || local == 0xFFFFFFFF) {
            error = "zip64 archives are not read";
            return false;
        }
        std::uint8_t lh[kLocalHeaderSize];
        if (static_cast<std::int64_t>(local) + static_cast<std::int64_t>(kLocalHeaderSize) >
                cdOffset ||
            !readAt(local, kLocalHeaderSize, lh) || u32(lh) != kLocalHeader) {
            error = "the entry '" + name + "' has no local header where the directory says";
            return false;
        }
        // The local header has its own name and extra lengths, and its extra field may differ from
        // the directory's, so the data's place is worked out from here. A header at 100 with a
        // name of 10 and an extra field of 4 puts the data at 144.
        const std::int64_t data =
            static_cast<std::int64_t>(local) + kLocalHeaderSize + u16(lh + 26) + u16(lh + 28);
        if (data + size > cdOffset) {
            error = "the entry '" + name + "' runs past the end of the files";
            return false;
        }
        // Folders are recorded too, since their headers also take up room that no other entry may
        // claim.
        spans.push_back({local, data + size, name});
        if (name.back() == '/') continue;  // a folder
        // Files are keyed without the folder: "assets/a.png" opened under "assets" becomes
        // "a.png". emplace leaves an existing key alone and reports it, which is how a repeated
        // name shows.
        if (!m_entries.emplace(name.substr(prefix.size()), Entry{data, size, crc}).second) {
            error = "the entry '" + name + "' is there twice";
            return false;
        }
    }
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.from < b.from; });
    // Once sorted by start, comparing neighbours is enough. Entries may touch: one ending at 50
    // and the next starting at 50 pass, while a start at 40 is refused.
    for (std::size_t i = 1; i < spans.size(); ++i) {
        if (spans[i].from < spans[i - 1].to) {
            error = "the entries '" + spans[i - 1].name + "' and '" + spans[i].name + "' overlap";
            return false;
        }
    }
    return true;
}

// The pointer leads into the map and stays good as long as the source lives, because nothing
// changes the map after `index`.
const ZipAssetSource::Entry* ZipAssetSource::find(const std::string& relativePath) const {
    if (!isSafePath(relativePath)) return nullptr;
    auto found = m_entries.find(relativePath);
    return found == m_entries.end() ? nullptr : &found->second;
}

bool ZipAssetSource::read(const std::string& relativePath, std::vector<std::uint8_t>& out) const {
    // The largest possible limit makes `readStart` take the whole entry, and so check its
    // checksum.
    return readStart(relativePath, static_cast<std::size_t>(-1), out);
}

bool ZipAssetSource::readStart(const std::string& relativePath, std::size_t maxBytes,
                               std::vector<std::uint8_t>& out) const {
    out.clear();
    const Entry* entry = find(relativePath);
    if (entry == nullptr) return false;
    const std::size_t size = std::min(static_cast<std::size_t>(entry->size), maxBytes);
    out.resize(size);
    // The checksum covers the whole file, so a read cut off by `maxBytes` is returned unchecked.
    // An empty file skips the read but is still compared, its checksum being 0.
    if ((size > 0 && !readAt(entry->offset, size, out.data())) ||
        (size == static_cast<std::size_t>(entry->size) && crc32(out.data(), size) != entry->crc)) {
        out.clear();
        return false;
    }
    return true;
}

bool ZipAssetSource::exists(const std::string& relativePath) const {
    return find(relativePath) != nullptr;
}

// Gives names relative to the tree, in the map's sorted order and including those in subfolders.
// An empty folder name lists from the top; one that is not a proper path gives nothing.
std::vector<std::string> ZipAssetSource::list(const std::string& folder,
                                              const std::string& suffix) const {
    std::vector<std::string> out;
    if (!folder.empty() && !isSafePath(folder)) return out;
    const std::string prefix = folder.empty() ? std::string() : folder + "/";
    // Names with the same prefix stand together in the sorted map, so the walk starts at the first
    // and can stop at the first that differs.
    for (auto it = m_entries.lower_bound(prefix); it != m_entries.end(); ++it) {
        const std::string& name = it->first;
        if (name.compare(0, prefix.size(), prefix) != 0) break;
        if (name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.push_back(name);
    }
    return out;
}

bool ZipAssetSource::extractTo(const std::string& folder, std::string& error) const {
    namespace fs = std::filesystem;
    std::vector<std::uint8_t> bytes;
    for (const auto& [name, entry] : m_entries) {
        if (!read(name, bytes)) {
            error = describe() + ": " + name + " is damaged";
            return false;
        }
        const fs::path target = fs::path(folder) / name;
        // Being in the same folder as its target keeps the rename within one file system.
        const fs::path part = target.string() + ".part";
        std::error_code ec;
        // A failure is not looked at here: the stream then cannot open its file, and the test
        // after close reports it.
        fs::create_directories(target.parent_path(), ec);
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        // Closing writes out what is still buffered, so a full disk may show only now; the stream
        // has to be tested after this.
        out.close();
        if (!out) {
            fs::remove(part, ec);
            error = "cannot write " + target.string();
            return false;
        }
        fs::rename(part, target, ec);
        if (ec) {
            fs::remove(part, ec);
            error = "cannot write " + target.string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

std::shared_ptr<const AssetSource> openAssetTree(const std::string& path, std::string& error) {
    struct stat st {};
    const bool inside = path.find("!/") != std::string::npos;
    // A path with "!/" goes to the archive reader even if nothing is there, so a missing archive
    // is an error. Without it, a path that does not exist is taken for a folder.
    if (inside || (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)))
        return ZipAssetSource::open(path, error);
    return std::make_shared<AssetFiles>(path);
}

}  // namespace rt
