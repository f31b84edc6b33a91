#include "runtime/services/FileStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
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
constexpr std::size_t kMaxFileBytes = FileStore::kMaxFileBytes;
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
    enum class State { Held, Taken, Without };

    // Without `wait`, a lock another copy holds is reported as Taken at once.
    WriterLock(const std::string& path, bool wait, double waitSeconds, std::string& warning) {
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_fd < 0) {
            warning = "store: cannot open the lock " + path + " (" + std::strerror(errno) +
                      "); writing without it";
            m_state = State::Without;
            return;
        }
        // Another copy holds it only for the few milliseconds of its write; a copy that is
        // stopped in a debugger must not stop this one's saving for good.
        const long tries = wait ? std::max(1L, static_cast<long>(waitSeconds * 1000)) : 1;
        for (long attempt = 0; attempt < tries; ++attempt) {
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
                m_state = State::Held;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) break;
            if (!wait) {
                m_state = State::Taken;
                return;
            }
            const timespec pause{0, 1000 * 1000};
            ::nanosleep(&pause, nullptr);
        }
        warning = "store: the lock " + path + " stayed taken; writing without it";
        m_state = State::Without;
    }
    ~WriterLock() {
        if (m_fd < 0) return;
        if (m_state == State::Held) ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
    }
    WriterLock(const WriterLock&) = delete;
    WriterLock& operator=(const WriterLock&) = delete;

    State state() const { return m_state; }

private:
    int m_fd = -1;
    State m_state = State::Without;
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
                if (into.contains(key)) return fail(error, "duplicate key \"" + key + "\"");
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

// What a store file holds, read without following a link at the last step when `noFollow`.
enum class FileState { Missing, Parsed, Damaged, Unreadable };

FileState readStoreFile(const std::string& path, bool noFollow, MemoryStore& into,
                        std::string& why) {
    // Non-blocking, so that a FIFO at the path cannot hang the launch before it is turned down.
    const int fd = ::open(
        path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (noFollow ? O_NOFOLLOW : 0));
    if (fd < 0) {
        if (errno == ENOENT) return FileState::Missing;
        why = "cannot be read (" + errnoText() + ")";
        return FileState::Unreadable;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        why = S_ISDIR(info.st_mode) ? "is a folder, not a file" : "is not a regular file";
        ::close(fd);
        return FileState::Unreadable;
    }
    std::string text;
    const bool read = readAtMost(fd, kMaxFileBytes, text);
    const std::string readError = read ? std::string() : errnoText();
    ::close(fd);
    if (!read) {
        why = "cannot be read (" + readError + ")";
        return FileState::Unreadable;
    }
    if (text.size() > kMaxFileBytes) {
        why = "larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return FileState::Damaged;
    }
    if (!FileStore::parse(text, into, why)) return FileState::Damaged;
    return FileState::Parsed;
}

// The file a write replaces: the path itself, or what a link there names in the end. False
// when the path is a link that names nothing.
bool writeTarget(const std::string& path, std::string& target, std::string& error) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
        target = path;
        return true;
    }
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) {
        error = "it is a link that names nothing usable (" + errnoText() + ")";
        return false;
    }
    target = resolved;
    std::free(resolved);
    return true;
}

// "<file>.tmp.<pid>.<n>", as temporaryName() makes them; the pid, or -1 for any other name.
long temporaryOwner(const std::string& name, const std::string& prefix) {
    if (name.compare(0, prefix.size(), prefix) != 0) return -1;
    std::size_t pos = prefix.size();
    long pid = 0;
    std::size_t digits = 0;
    while (pos < name.size() && name[pos] >= '0' && name[pos] <= '9' && digits < 10) {
        pid = pid * 10 + (name[pos++] - '0');
        ++digits;
    }
    if (digits == 0 || pid <= 0 || pos >= name.size() || name[pos++] != '.') return -1;
    const std::size_t counterStart = pos;
    while (pos < name.size() && name[pos] >= '0' && name[pos] <= '9') ++pos;
    if (pos == counterStart || pos != name.size() || pos - counterStart > 10) return -1;
    return pid;
}

void put(MemoryStore& into, const std::string& key, MemoryStore::Value value) {
    if (value.isBool) {
        into.MemoryStore::setBool(key, value.number != 0);
    } else {
        into.MemoryStore::setInt(key, value.number);
    }
}

bool processIsGone(long pid) {
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

}  // namespace

FileStore::FileStore(std::string path, Log& log) : m_path(std::move(path)), m_log(log) {
    // A write that cannot grow the file (a file size limit) must be an error the store reports,
    // not a signal that ends the game; a handler someone else installed is left in place.
    struct sigaction current {};
    if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL &&
        (current.sa_flags & SA_SIGINFO) == 0)
        ::signal(SIGXFSZ, SIG_IGN);
    load();
}

FileStore::~FileStore() {
    finishWrites();
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_writer.joinable()) m_writer.join();
    tellReports();
}

void FileStore::removeDeadTemporaries(const std::string& file) {
    const std::string folder = folderOf(file);
    const std::string base = baseNameOf(file);
    const std::string prefix = base + ".tmp.";
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) return;
    const std::time_t now = std::time(nullptr);
    const long self = static_cast<long>(::getpid());
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        const long owner = temporaryOwner(name, prefix);
        // "<file>.tmp" is what earlier versions wrote; only an old one is surely a dead writer's.
        const bool legacy = name == base + ".tmp";
        if (owner < 0 && !legacy) continue;
        if (owner == self) continue;  // this process writes one at a time: it is not dead
        const std::string full = folder + "/" + name;
        struct stat info {};
        if (::lstat(full.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        // A writer needs milliseconds between creating its file and renaming it: one whose
        // process is gone is dead now; one whose pid looks alive (reused, or another pid
        // namespace) is taken as dead once it is far older than any write.
        const bool old = now - info.st_mtime >= kStaleTemporarySeconds;
        if (!old && (legacy || !processIsGone(owner))) continue;
        if (::unlink(full.c_str()) == 0)
            report(LogLevel::Info, "store: removed unfinished write " + full);
    }
    ::closedir(dir);
}

void FileStore::load() {
    std::string target = m_path, ignored;
    writeTarget(m_path, target, ignored);
    removeDeadTemporaries(target);
    tellReports();

    MemoryStore parsed;
    std::string why;
    switch (readStoreFile(m_path, false, parsed, why)) {
        case FileState::Missing:
            return;
        case FileState::Unreadable:
            unavailable(why);
            return;
        case FileState::Damaged:
            m_damaged = true;
            m_log.error("store file " + m_path + " is damaged (" + why +
                        "); starting with no saved settings");
            return;
        case FileState::Parsed:
            break;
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

std::string FileStore::serialize() const {
    std::lock_guard<std::mutex> guard(m_mutex);
    return serialize(*this);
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

bool FileStore::getBool(const std::string& key, bool fallback) {
    std::lock_guard<std::mutex> guard(m_mutex);
    return MemoryStore::getBool(key, fallback);
}

int FileStore::getInt(const std::string& key, int fallback) {
    std::lock_guard<std::mutex> guard(m_mutex);
    return MemoryStore::getInt(key, fallback);
}

bool FileStore::contains(const std::string& key) {
    std::lock_guard<std::mutex> guard(m_mutex);
    return MemoryStore::contains(key);
}

void FileStore::setBool(const std::string& key, bool value) {
    changed(key, Value{true, value ? 1 : 0});
}

void FileStore::setInt(const std::string& key, int value) {
    changed(key, Value{false, value});
}

void FileStore::keepRising(const std::string& key) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_rising.insert(key);
}

void FileStore::changed(const std::string& key, Value value) {
    std::string refusal;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        if (value.isBool) {
            MemoryStore::setBool(key, value.number != 0);
        } else {
            MemoryStore::setInt(key, value.number);
        }
        // What the file would hold with this value, less what was refused before: a setting
        // that would pass the size a store may have is kept in memory only, and the others are
        // still saved.
        MemoryStore saved;
        for (const auto& [k, v] : values())
            if (m_refused.count(k) == 0 || k == key) {
                if (v.isBool) {
                    saved.setBool(k, v.number != 0);
                } else {
                    saved.setInt(k, v.number);
                }
            }
        if (serialize(saved).size() > kMaxFileBytes) {
            m_refused.insert(key);
            m_unwritten.erase(key);
            refusal = "store file " + m_path + " not saved: with the key \"" + key.substr(0, 40) +
                      (key.size() > 40 ? "..." : "") + "\" it would pass the " +
                      std::to_string(kMaxFileBytes) +
                      " bytes a store may hold; kept in memory for this run";
        } else {
            m_refused.erase(key);
            m_erasing.erase(key);
            m_unwritten[key] = value;
            ++m_changes;
        }
    }
    if (!refusal.empty()) {
        m_log.error(refusal);
        return;
    }
    requestWrite();
}

void FileStore::erase(const std::string& key) {
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        MemoryStore::erase(key);
        m_unwritten.erase(key);
        m_refused.erase(key);
        m_erasing.insert(key);
        ++m_changes;
    }
    requestWrite();
}

void FileStore::flush() {
    // Every set has already written or handed its write on; only one that failed is tried again.
    bool pending = false;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        pending = !m_unwritten.empty() || !m_erasing.empty();
    }
    if (pending) requestWrite();
    tellReports();
}

void FileStore::finishWrites() {
    {
        std::unique_lock<std::mutex> guard(m_mutex);
        m_idle.wait(guard, [this] { return !m_writerHasWork; });
    }
    tellReports();
}

void FileStore::requestWrite() {
    if (m_unavailable) {
        if (!m_reportedUnsaved)
            m_log.warning("store file " + m_path + " not saved: kept in memory for this run");
        m_reportedUnsaved = true;
        return;
    }
    tellReports();
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        // The writer thread takes the latest values when it gets the lock.
        if (m_writerHasWork) return;
    }
    if (write(false) != Outcome::LockTaken) {
        tellReports();
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        m_writerHasWork = true;
        if (!m_writer.joinable()) m_writer = std::thread([this] { writerLoop(); });
    }
    m_wake.notify_all();
}

void FileStore::writerLoop() {
    std::unique_lock<std::mutex> guard(m_mutex);
    for (;;) {
        m_wake.wait(guard, [this] { return m_writerHasWork || m_stopping; });
        if (!m_writerHasWork) return;
        guard.unlock();
        write(true);
        guard.lock();
        // A set that came while the write was under way is in no file yet: write again.
        if (m_changes != m_changesWritten) continue;
        m_writerHasWork = false;
        m_idle.notify_all();
    }
}

void FileStore::report(LogLevel level, const std::string& text) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_reports.emplace_back(level, text);
}

void FileStore::tellReports() {
    std::vector<std::pair<LogLevel, std::string>> reports;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        reports.swap(m_reports);
    }
    for (const auto& [level, text] : reports) m_log.write(level, text);
}

std::string FileStore::temporaryName(const std::string& file, unsigned attempt) const {
    // Unique to this process and this write, so two copies of the game never share one.
    static std::atomic<unsigned> counter{0};
    (void)attempt;
    return file + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(counter++);
}

bool FileStore::keepDamagedFile(const std::string& file) {
    // One copy is enough for a human to recover by hand, so an earlier damaged file is replaced;
    // a name taken by anything else (a folder, a link) is left alone and the next one is used.
    const std::string kept = file + ".damaged";
    for (int n = 0; n < 100; ++n) {
        const std::string name = n == 0 ? kept : kept + "." + std::to_string(n);
        struct stat info {};
        if (::lstat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) continue;
        if (::rename(file.c_str(), name.c_str()) == 0) {
            report(LogLevel::Warning, "store: kept the damaged file as " + name);
            return true;
        }
        if (errno != EISDIR && errno != ENOTDIR && errno != EEXIST && errno != ENOTEMPTY) break;
    }
    report(LogLevel::Error, "store file " + m_path +
                                " not saved: the damaged file cannot be kept as " + kept + " (" +
                                errnoText() + ")");
    return false;
}

FileStore::Outcome FileStore::write(bool waitForLock) {
    std::string target, error;
    if (!writeTarget(m_path, target, error)) {
        report(LogLevel::Error, "store file " + m_path + " not saved: " + error);
        return Outcome::Failed;
    }
    const std::string folder = folderOf(target);
    if (!makeFolders(folder, error)) {
        report(LogLevel::Error, "store file " + m_path + " not saved: " + error);
        return Outcome::Failed;
    }
    std::string lockWarning;
    WriterLock lock(target + ".lock", waitForLock, kLockWaitSeconds, lockWarning);
    if (lock.state() == WriterLock::State::Taken) return Outcome::LockTaken;
    if (!lockWarning.empty()) report(LogLevel::Warning, lockWarning);
    removeDeadTemporaries(target);

    std::map<std::string, Value> changes, known;
    std::set<std::string> rising, erasing;
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        changes = m_unwritten;
        erasing = m_erasing;
        rising = m_rising;
        m_changesWritten = m_changes;
        for (const auto& [key, value] : values())
            if (m_refused.count(key) == 0) known[key] = value;
    }
    if (changes.empty() && erasing.empty()) return Outcome::Written;

    // What the file holds now: another copy may have written since this one last did.
    std::map<std::string, Value> merged;
    MemoryStore onDisk;
    std::string why;
    switch (readStoreFile(target, true, onDisk, why)) {
        case FileState::Missing:
            merged = known;
            break;
        case FileState::Parsed:
            merged = onDisk.values();
            break;
        case FileState::Damaged:
            if (!keepDamagedFile(target)) return Outcome::Failed;
            merged = known;
            break;
        case FileState::Unreadable:
            report(LogLevel::Error, "store file " + m_path + " not saved: it " + why);
            return Outcome::Failed;
    }
    for (const auto& [key, value] : changes) {
        const auto there = merged.find(key);
        if (rising.count(key) != 0 && !value.isBool && there != merged.end() &&
            !there->second.isBool && there->second.number > value.number)
            continue;
        merged[key] = value;
    }
    for (const std::string& key : erasing) merged.erase(key);
    MemoryStore out;
    for (const auto& [key, value] : merged) put(out, key, value);
    const std::string data = serialize(out);
    if (data.size() > kMaxFileBytes) {
        report(LogLevel::Error, "store file " + m_path + " not saved: it would pass the " +
                                    std::to_string(kMaxFileBytes) + " bytes a store may hold");
        return Outcome::Failed;
    }

    // Created exclusively and never through a link: whatever already has the name (a planted
    // symlink, another writer's file) is left alone and the next name is tried.
    std::string tmp;
    int fd = -1;
    for (unsigned attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        tmp = temporaryName(target, attempt);
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        report(LogLevel::Error,
               "store file " + m_path + " not saved: cannot create " + tmp + ": " + errnoText());
        return Outcome::Failed;
    }
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, data) && ::fsync(fd) == 0;
    const std::string writeError = ok ? std::string() : errnoText();
    if (::close(fd) != 0 && ok) ok = false;
    if (!ok) {
        report(LogLevel::Error,
               "store file " + m_path + " not saved: writing " + tmp + " failed: " + writeError);
        ::unlink(tmp.c_str());
        return Outcome::Failed;
    }
    if (!beforeRename()) return Outcome::Failed;
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        report(LogLevel::Error,
               "store file " + m_path + " not saved: rename failed: " + errnoText());
        ::unlink(tmp.c_str());
        return Outcome::Failed;
    }
    // The rename is durable only once the folder entry itself is on disk.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }

    std::lock_guard<std::mutex> guard(m_mutex);
    for (const auto& [key, value] : changes) {
        const auto still = m_unwritten.find(key);
        if (still != m_unwritten.end() && still->second == value) m_unwritten.erase(still);
    }
    for (const std::string& key : erasing) m_erasing.erase(key);
    // What other copies saved is this one's view from now on, except what it set meanwhile.
    for (const auto& [key, value] : merged)
        if (m_unwritten.count(key) == 0 && m_refused.count(key) == 0) put(*this, key, value);
    return Outcome::Written;
}

}  // namespace rt
