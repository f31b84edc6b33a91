#include "services/FileStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/JsonString.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace rt {

namespace {

std::string errnoText() { return std::strerror(errno); }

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

// False with errno set when the file cannot be opened or read.
bool readFile(const std::string& path, std::string& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int saved = errno;
            ::close(fd);
            errno = saved;
            return false;
        }
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

void appendUtf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void appendQuoted(std::string& out, const std::string& text) { out += jsonQuote(text); }

// Reads exactly the JSON subset a store file uses: one object of string keys whose values are
// true, false or integers that fit an int.
class StoreParser {
public:
    explicit StoreParser(const std::string& text) : m_text(text) {}

    bool parse(MemoryStore& into, std::string& error) {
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

FileStore::FileStore(std::string path, Log& log) : m_path(std::move(path)), m_log(log) { load(); }

void FileStore::load() {
    // A temporary file left by a write that never reached its rename is stale by definition: the
    // file at m_path is the last complete write.
    const std::string tmp = m_path + ".tmp";
    if (::unlink(tmp.c_str()) == 0) m_log.info("store: removed unfinished write " + tmp);

    std::string text;
    if (!readFile(m_path, text)) {
        if (errno == ENOENT) return;
        m_damaged = true;
        m_log.error("store file " + m_path + " cannot be read (" + errnoText() +
                    "); starting with no saved settings");
        return;
    }
    MemoryStore parsed;
    std::string why;
    if (!parse(text, parsed, why)) {
        m_damaged = true;
        m_log.error("store file " + m_path + " is damaged (" + why +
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

bool FileStore::parse(const std::string& text, MemoryStore& into, std::string& error) {
    StoreParser parser(text);
    return parser.parse(into, error);
}

std::string FileStore::serialize() const {
    std::string out = "{";
    bool first = true;
    for (const auto& [key, value] : values()) {
        out += first ? "\n  " : ",\n  ";
        first = false;
        appendQuoted(out, key);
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

void FileStore::flush() { save(); }

bool FileStore::save() {
    const std::string folder = folderOf(m_path);
    std::string error;
    if (!makeFolders(folder, error)) {
        m_log.error("store file " + m_path + " not saved: " + error);
        return false;
    }
    if (m_damaged) {
        // Keep the damaged file for a human; one copy is enough, the newest wins.
        const std::string kept = m_path + ".damaged";
        if (::rename(m_path.c_str(), kept.c_str()) == 0) {
            m_log.warning("store: kept the damaged file as " + kept);
        } else if (errno != ENOENT) {
            m_log.error("store: cannot keep the damaged file " + m_path + " as " + kept + ": " +
                        errnoText());
        }
        m_damaged = false;
    }

    const std::string tmp = m_path + ".tmp";
    const std::string data = serialize();
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        m_log.error("store file " + m_path + " not saved: cannot create " + tmp + ": " +
                    errnoText());
        return false;
    }
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, data) && ::fsync(fd) == 0;
    const std::string writeError = ok ? std::string() : errnoText();
    if (::close(fd) != 0 && ok) ok = false;
    if (!ok) {
        m_log.error("store file " + m_path + " not saved: writing " + tmp + " failed: " +
                    writeError);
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
