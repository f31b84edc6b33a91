#include "runtime/services/FileStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "runtime/base/JsonString.h"
#include "runtime/base/Utf8.h"

namespace rt {

namespace {

std::string errnoText() {
    return std::strerror(errno);
}

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// mkdir -p; an existing folder is fine.
bool makeFolders(const std::string& folder, std::string& error) {
    std::string partial;
    std::size_t pos = 0;
    while (pos <= folder.size()) {
        const auto next = folder.find('/', pos);
        const auto end = next == std::string::npos ? folder.size() : next;
        partial = folder.substr(0, end);
        if (!partial.empty() && partial != ".") {
            if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) {
                error = "cannot create folder " + partial + ": " + errnoText();
                return false;
            }
        }
        if (next == std::string::npos) break;
        pos = next + 1;
    }
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = "not a folder: " + folder;
        return false;
    }
    return true;
}

bool writeAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// A store holds a handful of small settings; anything bigger is not one of ours, and reading it
// whole could exhaust memory.
constexpr std::size_t kMaxFileBytes = 64 * 1024;
// A writer needs milliseconds between creating its temporary file and renaming it; one this old
// belongs to a writer that died.
constexpr long kStaleTemporarySeconds = 10 * 60;

std::string baseNameOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Reads at most `limit` + 1 bytes, so the caller can tell an oversized file. False with errno
// set when reading fails.
bool readAtMost(int fd, std::size_t limit, std::string& out) {
    char buffer[4096];
    while (out.size() <= limit) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

// The whole-file lock that keeps two running copies of the game from writing at the same time.
// It lives in its own file beside the store (never deleted: removing a lock file races with the
// next locker) and is released when this object goes or the process dies.
class WriterLock {
public:
    WriterLock(const std::string& path, Log& log) {
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            log.warning("store: cannot open the lock " + path + " (" + std::strerror(errno) +
                        "); writing without it");
            return;
        }
        // Another copy holds it only for the few milliseconds of its write; a copy that is
        // stopped in a debugger must not freeze this one for good.
        for (int attempt = 0; attempt < 200; ++attempt) {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
                m_locked = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) break;
            const timespec pause{0, 5 * 1000 * 1000};
            ::nanosleep(&pause, nullptr);
        }
        log.warning("store: the lock " + path + " stayed taken; writing without it");
    }
    ~WriterLock() {
        if (m_fd < 0) return;
        if (m_locked) ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;

private:
    int m_fd = -1;
    bool m_locked = false;
};

// Reads exactly the JSON subset a store file uses: one object of string keys whose values are
// true, false or integers that fit an int.
class StoreParser {
public:
    explicit StoreParser(const std::string& text) : m_text(text) {}

    bool parse(MemoryStore& into, std::string& error) {
        // Editors on some systems start a UTF-8 file with a byte-order mark.
        if (m_text.compare(0, 3, "\xEF\xBB\xBF") == 0) m_pos = 3;
        skipSpace();
        if (!expect('{')) return fail(error, "expected '{'");
        skipSpace();
        if (peek() == '}') {
            ++m_pos;
        } else {
            for (;;) {
                std::string key;
                if (!readString(key)) return fail(error, m_why.empty() ? "expected a key" : m_why);
                if (into.has(key)) return fail(error, "duplicate key \"" + key + "\"");
                skipSpace();
                if (!expect(':')) return fail(error, "expected ':'");
                skipSpace();
                if (!readValue(key, into)) return fail(error, m_why);
                skipSpace();
                if (expect(',')) {
                    skipSpace();
                    continue;
                }
                if (expect('}')) break;
                return fail(error, "expected ',' or '}'");
            }
        }
        skipSpace();
        if (m_pos != m_text.size()) return fail(error, "unexpected text after the object");
        return true;
    }

private:
    bool fail(std::string& error, const std::string& why) {
        error = why + " at byte " + std::to_string(m_pos);
        return false;
    }

    char peek() const { return m_pos < m_text.size() ? m_text[m_pos] : '\0'; }

    bool expect(char c) {
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    void skipSpace() {
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            ++m_pos;
        }
    }

    bool readHex4(unsigned long& value) {
        if (m_text.size() - m_pos < 4) return false;
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_pos++];
            value <<= 4;
            if (c >= '0' && c <= '9') {
                value |= static_cast<unsigned long>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                value |= static_cast<unsigned long>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                value |= static_cast<unsigned long>(c - 'A' + 10);
            } else {
                return false;
            }
        }
        return true;
    }

    bool readString(std::string& out) {
        m_why.clear();
        if (!expect('"')) return false;
        for (;;) {
            if (m_pos >= m_text.size()) {
                m_why = "unterminated string";
                return false;
            }
            const char c = m_text[m_pos++];
            if (c == '"') return true;
            if (static_cast<unsigned char>(c) < 0x20) {
                m_why = "control character in a string";
                return false;
            }
            if (c != '\\') {
                out += c;
                continue;
            }
            const char e = m_pos < m_text.size() ? m_text[m_pos++] : '\0';
            switch (e) {
                case '"':
                case '\\':
                case '/':
                    out += e;
                    break;
                case 'b':
                    out += '\b';
                    break;
                case 'f':
                    out += '\f';
                    break;
                case 'n':
                    out += '\n';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'u': {
                    unsigned long cp = 0;
                    if (!readHex4(cp)) {
                        m_why = "bad \\u escape";
                        return false;
                    }
                    if (cp >= 0xD800 && cp <= 0xDBFF) {
                        unsigned long low = 0;
                        if (!expect('\\') || !expect('u') || !readHex4(low) || low < 0xDC00 ||
                            low > 0xDFFF) {
                            m_why = "unpaired surrogate";
                            return false;
                        }
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                        m_why = "unpaired surrogate";
                        return false;
                    }
                    appendUtf8(out, cp);
                    break;
                }
                default:
                    m_why = "bad escape";
                    return false;
            }
        }
    }

    bool readWord(const char* word) {
        const std::size_t n = std::strlen(word);
        if (m_text.compare(m_pos, n, word) != 0) return false;
        m_pos += n;
        return true;
    }

    bool readValue(const std::string& key, MemoryStore& into) {
        if (readWord("true")) {
            into.setBool(key, true);
            return true;
        }
        if (readWord("false")) {
            into.setBool(key, false);
            return true;
        }
        const std::size_t start = m_pos;
        bool negative = expect('-');
        const std::size_t digitsStart = m_pos;
        long long value = 0;
        while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') {
            value = value * 10 + (m_text[m_pos] - '0');
            if (value > static_cast<long long>(INT_MAX) + 1) {
                m_why = "integer out of range";
                return false;
            }
            ++m_pos;
        }
        const std::size_t digits = m_pos - digitsStart;
        if (digits == 0) {
            m_pos = start;
            m_why = "expected true, false or an integer";
            return false;
        }
        if (digits > 1 && m_text[digitsStart] == '0') {
            m_why = "leading zero";
            return false;
        }
        const char after = peek();
        if (after == '.' || after == 'e' || after == 'E') {
            m_why = "only integers are stored";
            return false;
        }
        if (negative) value = -value;
        if (value > INT_MAX || value < INT_MIN) {
            m_why = "integer out of range";
            return false;
        }
        into.setInt(key, static_cast<int>(value));
        return true;
    }

    const std::string& m_text;
    std::size_t m_pos = 0;
    std::string m_why;
};

}  // namespace

FileStore::FileStore(std::string path, Log& log) : m_path(std::move(path)), m_log(log) {
    load();
}

void FileStore::removeStaleTemporaries() {
    const std::string folder = folderOf(m_path);
    const std::string prefix = baseNameOf(m_path) + ".tmp";
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    const std::time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // Ours are "<file>.tmp.<pid>.<n>"; "<file>.tmp" is what earlier versions wrote.
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        if (name.size() != prefix.size() && name[prefix.size()] != '.') continue;
        const std::string full = folder + "/" + name;
        struct stat info {};
        if (::lstat(full.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) continue;
        if (now - info.st_mtime < kStaleTemporarySeconds) continue;  // a live writer's
        if (::unlink(full.c_str()) == 0) m_log.info("store: removed unfinished write " + full);
    }
    ::closedir(dir);
}

void FileStore::load() {
    removeStaleTemporaries();

    // Non-blocking, so that a FIFO at the path cannot hang the launch before it is turned down.
    const int fd = ::open(m_path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return;
        unavailable("cannot be read (" + errnoText() + ")");
        return;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        const std::string why =
            S_ISDIR(info.st_mode) ? "is a folder, not a file" : "is not a regular file";
        ::close(fd);
        unavailable(why);
        return;
    }
    std::string text;
    const bool read = readAtMost(fd, kMaxFileBytes, text);
    const std::string readError = read ? std::string() : errnoText();
    ::close(fd);
    if (!read) {
        unavailable("cannot be read (" + readError + ")");
        return;
    }

    MemoryStore parsed;
    std::string why;
    const bool tooBig = text.size() > kMaxFileBytes;
    if (tooBig || !parse(text, parsed, why)) {
        m_damaged = true;
        m_damagedFile = {info.st_dev, info.st_ino, info.st_size, info.st_mtime};
        m_log.error("store file " + m_path + " is damaged (" +
                    (tooBig ? "larger than " + std::to_string(kMaxFileBytes) + " bytes" : why) +
                    "); starting with no saved settings");
        return;
    }
    for (const auto& [key, value] : parsed.values()) {
        if (value.isBool) {
            MemoryStore::setBool(key, value.number != 0);
        } else {
            MemoryStore::setInt(key, value.number);
        }
    }
}

void FileStore::unavailable(const std::string& why) {
    m_unavailable = true;
    m_log.error("store file " + m_path + " " + why +
                "; left as it is, settings are kept in memory for this run only");
}

bool FileStore::parse(const std::string& text, MemoryStore& into, std::string& error) {
    StoreParser parser(text);
    return parser.parse(into, error);
}

std::string FileStore::serialize(const MemoryStore& store) {
    std::string out = "{";
    bool first = true;
    for (const auto& [key, value] : store.values()) {
        out += first ? "\n  " : ",\n  ";
        first = false;
        // Keys are written byte for byte, so two keys that are not UTF-8 never collapse into one.
        out += jsonQuote(key, InvalidUtf8::Keep);
        out += ": ";
        if (value.isBool) {
            out += value.number != 0 ? "true" : "false";
        } else {
            out += std::to_string(value.number);
        }
    }
    out += first ? "}\n" : "\n}\n";
    return out;
}

void FileStore::setBool(const std::string& key, bool value) {
    MemoryStore::setBool(key, value);
    save();
}

void FileStore::setInt(const std::string& key, int value) {
    MemoryStore::setInt(key, value);
    save();
}

void FileStore::flush() {
    save();
}

std::string FileStore::temporaryName(unsigned attempt) const {
    // Unique to this process and this write, so two copies of the game never share one.
    static std::atomic<unsigned> counter{0};
    (void)attempt;
    return m_path + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
}

void FileStore::keepDamagedFile() {
    // Only the very file that failed to parse is moved: if another copy of the game has written
    // a sound file there since, it is simply replaced by this write.
    struct stat info {};
    if (::lstat(m_path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        info.st_dev != m_damagedFile.device || info.st_ino != m_damagedFile.inode ||
        info.st_size != m_damagedFile.size || info.st_mtime != m_damagedFile.modified) {
        return;
    }
    // One copy is enough for a human to recover by hand; the newest wins.
    const std::string kept = m_path + ".damaged";
    if (::rename(m_path.c_str(), kept.c_str()) == 0) {
        m_log.warning("store: kept the damaged file as " + kept);
    } else {
        m_log.error("store: cannot keep the damaged file " + m_path + " as " + kept + ": " +
                    errnoText());
    }
}

bool FileStore::save() {
    if (m_unavailable) {
        if (!m_reportedUnsaved)
            m_log.warning("store file " + m_path + " not saved: kept in memory for this run");
        m_reportedUnsaved = true;
        return false;
    }
    const std::string folder = folderOf(m_path);
    std::string error;
    if (!makeFolders(folder, error)) {
        m_log.error("store file " + m_path + " not saved: " + error);
        return false;
    }
    WriterLock lock(m_path + ".lock", m_log);
    if (m_damaged) {
        keepDamagedFile();
        m_damaged = false;
    }

    // Created exclusively and never through a link: whatever already has the name (a planted
    // symlink, another writer's file) is left alone and the next name is tried.
    std::string tmp;
    int fd = -1;
    for (unsigned attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        tmp = temporaryName(attempt);
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        m_log.error("store file " + m_path + " not saved: cannot create " + tmp + ": " +
                    errnoText());
        return false;
    }
    const std::string data = serialize();
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, data) && ::fsync(fd) == 0;
    const std::string writeError = ok ? std::string() : errnoText();
    if (::close(fd) != 0 && ok) ok = false;
    if (!ok) {
        m_log.error("store file " + m_path + " not saved: writing " + tmp +
                    " failed: " + writeError);
        ::unlink(tmp.c_str());
        return false;
    }
    if (!beforeRename()) return false;
    if (::rename(tmp.c_str(), m_path.c_str()) != 0) {
        m_log.error("store file " + m_path + " not saved: rename failed: " + errnoText());
        ::unlink(tmp.c_str());
        return false;
    }
    // The rename is durable only once the folder entry itself is on disk.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

}  // namespace rt
