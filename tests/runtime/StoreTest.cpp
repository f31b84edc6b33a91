#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <set>
#include <sstream>

#include "runtime/services/FileStore.h"
#include "runtime/services/MemoryStore.h"
#include "runtime/services/RecordingLog.h"

namespace {

namespace fs = std::filesystem;

// Gives an empty string for a file that cannot be opened as well as for an empty one, so tests
// that care about the difference check fs::exists too.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeText(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Names in `dir` of temporary files of the store `file`.
std::vector<std::string> temporaries(const fs::path& dir, const std::string& file = "save.json") {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // The dot after ".tmp" is part of the prefix, so "save.json.tmp" and
        // "save.json.tmp.4242.7" match while "save.json.tmpl" does not.
        if (name == file + ".tmp" || name.rfind(file + ".tmp.", 0) == 0) names.push_back(name);
    }
    return names;
}

// Sets a file's modification time `seconds` into the past, as if a writer died that long ago.
void age(const fs::path& path, long seconds) {
    // Sets both access and modification time. With AT_SYMLINK_NOFOLLOW a link would be aged
    // itself, not its target. A failed ASSERT here returns from this helper only, and the calling
    // test goes on.
    const timespec times[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// A fresh folder per test, removed afterwards.
class FileStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs this writable string, which
        // afterwards holds the real folder name.
        std::string pattern = (fs::temp_directory_path() / "orvantide-store-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_path = (m_dir / "save.json").string();
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path m_dir;
    std::string m_path;
    // Shared by every store a test opens, so error counts add up across them; loops that expect
    // exactly one error per case clear it first.
    rt::RecordingLog m_log;
};

// Stands in for a power cut after the new file is written but before it replaces the old one.
class CrashingFileStore : public rt::FileStore {
public:
    using rt::FileStore::FileStore;
    bool crash = false;

protected:
    // Returning false abandons the write at that point and leaves the finished temporary file
    // behind, as a real power cut would.
    bool beforeRename() override { return !crash; }
};

// Writes through temporary names the test chooses, so it can plant things at them first.
class NamedTemporaryStore : public rt::FileStore {
public:
    NamedTemporaryStore(std::string path, rt::Log& log, std::vector<std::string> names)
        : rt::FileStore(std::move(path), log), m_names(std::move(names)) {}

protected:
    std::string temporaryName(const std::string&, unsigned attempt) const override {
        return attempt < m_names.size() ? m_names[attempt]
                                        : m_names.back() + std::to_string(attempt);
    }

private:
    std::vector<std::string> m_names;
};

TEST(MemoryStoreTest, AbsentKeysFallBackAndTypesConvert) {
    rt::MemoryStore store;
    EXPECT_FALSE(store.getBool("UserConsent"));
    EXPECT_TRUE(store.getBool("UserConsent", true));
    EXPECT_EQ(store.getInt("level"), 0);
    EXPECT_EQ(store.getInt("level", 7), 7);

    store.setInt("level", 3);
    store.setBool("UserConsent", true);
    store.setInt("zero", 0);
    store.setBool("no", false);
    EXPECT_EQ(store.getInt("level", 9), 3);
    EXPECT_TRUE(store.getBool("level"));
    EXPECT_EQ(store.getInt("UserConsent"), 1);
    // A stored zero or false must win over the default; only an absent key falls back. The
    // opposite defaults here and on the next line would expose a mix-up.
    EXPECT_FALSE(store.getBool("zero", true));
    EXPECT_EQ(store.getInt("no", 5), 0);

    // A key holds one value; the last write decides its type.
    store.setBool("level", false);
    EXPECT_EQ(store.getInt("level"), 0);
    EXPECT_TRUE(store.values().at("level").isBool);
}

TEST_F(FileStoreTest, MissingFileIsEmptyWithoutError) {
    rt::FileStore store(m_path, m_log);
    EXPECT_FALSE(store.getBool("UserConsent"));
    EXPECT_EQ(store.getInt("level"), 0);
    EXPECT_FALSE(store.loadedDamaged());
    EXPECT_EQ(m_log.count(rt::LogLevel::Error), 0);
    EXPECT_FALSE(fs::exists(m_path));  // reading alone writes nothing
}

TEST_F(FileStoreTest, EveryWriteIsOnDiskSortedAndPrivate) {
    // Neither "a" nor "b" exists yet, so the store has to create both folders before its first
    // write.
    const std::string nested = (m_dir / "a" / "b" / "save.json").string();
    {
        rt::FileStore store(nested, m_log);
        store.setInt("level", 2);
        // Already on disk before any flush: a crash now keeps the level.
        EXPECT_EQ(readText(nested), "{\n  \"level\": 2\n}\n");
        store.setBool("UserConsent", true);
        // Written as a subtraction because 2147483648 does not fit in an int, so the plain literal
        // would have a wider type. The result is the smallest int, the lower edge of what the file
        // may hold.
        store.setInt("Score", -2147483647 - 1);
        store.setBool("muted", false);
        store.setInt("odd \"key\"\\\n\x01", 5);
    }
    EXPECT_EQ(readText(nested),
              "{\n  \"Score\": -2147483648,\n  \"UserConsent\": true,\n  \"level\": 2,\n"
              "  \"muted\": false,\n  \"odd \\\"key\\\"\\\\\\n\\u0001\": 5\n}\n");
    struct stat info {};
    ASSERT_EQ(::stat(nested.c_str(), &info), 0);
    // The mask drops the file type bits. 0600 lets the owner read and write and gives nobody else
    // access.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(temporaries(m_dir / "a" / "b").empty());

    rt::FileStore reopened(nested, m_log);
    EXPECT_EQ(reopened.getInt("level"), 2);
    EXPECT_TRUE(reopened.getBool("UserConsent"));
    EXPECT_EQ(reopened.getInt("Score"), -2147483647 - 1);
    EXPECT_FALSE(reopened.getBool("muted", true));
    EXPECT_EQ(reopened.getInt("odd \"key\"\\\n\x01"), 5);
    // The type has to survive the file as well: getBool would also accept a stored 0, so only
    // isBool shows that false was not turned into a number.
    EXPECT_TRUE(reopened.values().at("muted").isBool);
    EXPECT_EQ(m_log.count(rt::LogLevel::Error), 0) << m_log.lines().front();
}

TEST_F(FileStoreTest, ReadsHandWrittenFilesOfTheSubset) {
    writeText(m_path,
              " {\"UserConsent\":true,\r\n\t\"level\" : 4 , \"caf\\u00e9\\ud83d\\ude93\\/\": -0}");
    rt::FileStore store(m_path, m_log);
    EXPECT_FALSE(store.loadedDamaged());
    EXPECT_TRUE(store.getBool("UserConsent"));
    EXPECT_EQ(store.getInt("level"), 4);
    EXPECT_TRUE(store.contains("caf\xc3\xa9\xf0\x9f\x9a\x93/"));
    writeText(m_path, "{}");
    EXPECT_TRUE(rt::FileStore(m_path, m_log).values().empty());
    // A byte-order mark, as some editors write it, is not damage.
    writeText(m_path, "\xEF\xBB\xBF{\"level\": 3}\n");
    rt::FileStore marked(m_path, m_log);
    EXPECT_FALSE(marked.loadedDamaged());
    EXPECT_EQ(marked.getInt("level"), 3);
    EXPECT_EQ(m_log.count(rt::LogLevel::Error), 0);
}

TEST_F(FileStoreTest, KeysRoundTripByteForByte) {
    // Bytes that are not UTF-8 must neither collapse into one key nor spoil the file for the
    // next launch; nor may a key with the same look but other bytes stand in for them.
    const std::vector<std::string> keys = {"\xff",
                                           "\xfe",
                                           "\xef\xbf\xbd",
                                           "caf\xc3\xa9",
                                           "caf\xe9",
                                           std::string("nul\0inside", 10),
                                           "\x7f\x80\xc0\xaf",
                                           "\\u00ff"};
    {
        rt::FileStore store(m_path, m_log);
        // Values start at 1 because getInt gives 0 for an absent key; a lost first key would
        // otherwise go unnoticed.
        for (std::size_t i = 0; i < keys.size(); ++i)
            store.setInt(keys[i], static_cast<int>(i) + 1);
    }
    rt::FileStore reopened(m_path, m_log);
    EXPECT_FALSE(reopened.loadedDamaged());
    ASSERT_EQ(reopened.values().size(), keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        EXPECT_EQ(reopened.getInt(keys[i]), static_cast<int>(i) + 1) << i;
    EXPECT_EQ(m_log.count(rt::LogLevel::Error), 0);
}

TEST_F(FileStoreTest, DamagedFileIsReportedReadAsEmptyAndKept) {
    // Each text breaks one rule of the accepted subset. The numbers 2147483648 and -2147483649 lie
    // one step outside the int range. The explicit length 13 keeps the NUL after the 12 visible
    // characters, which a plain literal would lose. An empty file counts as damaged, unlike a
    // missing one.
    const std::vector<std::string> damaged = {
        "",
        "{",
        "{\"level\": 2",
        "{\"level\": 2,}",
        "{\"level\": 2} trailing",
        "{level: 2}",
        "{\"level\": 2.5}",
        "{\"level\": 1e3}",
        "{\"level\": 01}",
        "{\"level\": 2147483648}",
        "{\"level\": -2147483649}",
        "{\"level\": 99999999999999999999999}",
        "{\"level\": \"2\"}",
        "{\"level\": null}",
        "{\"level\": TRUE}",
        "{\"a\": 1, \"a\": 2}",
        "{\"bad\\x\": 1}",
        "{\"bad\\ud800\": 1}",
        "{\"tab\tin key\": 1}",
        "[1, 2]",
        std::string("{\"level\": 2}\0", 13),
        "\x89PNG\r\n\x1a\n garbage",
        // Well formed, but far bigger than any store this game writes.
        "{\"" + std::string(70000, 'k') + "\": 1}",
    };
    for (const std::string& text : damaged) {
        SCOPED_TRACE("file: " + text);
        writeText(m_path, text);
        // Clears the copy set aside in the previous round, so the comparison below can only match
        // what this round moved.
        fs::remove(m_path + ".damaged");
        m_log.clear();
        rt::FileStore store(m_path, m_log);
        EXPECT_TRUE(store.loadedDamaged());
        EXPECT_TRUE(store.values().empty());
        ASSERT_EQ(m_log.count(rt::LogLevel::Error), 1);
        EXPECT_TRUE(m_log.contains(m_path)) << m_log.lines().front();
        // The damaged file stays where it was until the first write moves it aside.
        EXPECT_EQ(readText(m_path), text);
        // This write does two things in order: it moves the damaged file to ".damaged", then puts
        // a sound store file at the original path. The two checks that follow look at one result
        // each.
        store.setInt("level", 1);
        EXPECT_EQ(readText(m_path + ".damaged"), text);
        EXPECT_EQ(rt::FileStore(m_path, m_log).getInt("level"), 1);
    }
}

TEST_F(FileStoreTest, PathsThatCannotBeReadAreReportedAndLeftAlone) {
    struct Case {
        const char* what;
        std::function<void(const std::string& path)> make;
    };
    // Some of these would trap a careless reader: opening a FIFO for reading normally blocks until
    // a writer appears, and /dev/zero never reaches an end. The "file under a file" case needs no
    // setup here because the loop creates its parent.
    const std::vector<Case> cases = {
        {"a folder", [](const std::string& p) { fs::create_directory(p); }},
        {"a FIFO with no writer",
         [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
        {"a link to /dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }},
        {"a file under a file", [](const std::string&) {}},
        {"a file without read permission",
         [](const std::string& p) {
             writeText(p, "{\"level\": 4}");
             fs::permissions(p, fs::perms::none);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool underFile = std::string(c.what) == "a file under a file";
        if (underFile) writeText(m_dir / "plain", "x");
        // With "plain" being a regular file, nothing can exist or be created beneath it, so this
        // path fails at its parent rather than at the file itself.
        const std::string path = underFile ? (m_dir / "plain" / "save.json").string() : m_path;
        c.make(path);
        if (std::string(c.what) == "a file without read permission" &&
            ::access(path.c_str(), R_OK) == 0) {
            fs::remove(path);
            continue;  // running as root: permissions do not stop it
        }
        m_log.clear();
        rt::FileStore store(path, m_log);
        // Unreadable is a separate state from damaged: the content was never seen, so the store
        // must not move it aside and keeps its values in memory only.
        EXPECT_FALSE(store.loadedDamaged());
        EXPECT_TRUE(store.memoryOnly());
        ASSERT_EQ(m_log.count(rt::LogLevel::Error), 1);
        EXPECT_TRUE(m_log.contains("[error] store file " + path)) << m_log.lines().front();
        // The game plays on with what it sets, and nothing at the path is moved or replaced.
        store.setInt("level", 2);
        store.flush();
        EXPECT_EQ(store.getInt("level"), 2);
        EXPECT_FALSE(fs::exists(path + ".damaged"));
        if (!underFile) {
            const fs::file_status status = fs::symlink_status(path);
            EXPECT_NE(status.type(), fs::file_type::regular) << "replaced by a store file";
            if (status.type() == fs::file_type::directory) {
                EXPECT_TRUE(fs::is_empty(path));
            }
        }
        EXPECT_TRUE(temporaries(m_dir).empty());
        // Clears the path for the next case, since most cases share m_path. remove_all deletes a
        // symbolic link itself, so /dev/zero is not touched.
        fs::remove_all(underFile ? (m_dir / "plain").string() : path);
    }
}

// The pid of a process that has ended and been reaped, so no process has it for now.
long deadPid() {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return static_cast<long>(child);
}

TEST_F(FileStoreTest, OnlyTheStoresOwnTemporariesOfEndedWritersAreRemoved) {
    // A writer that was killed leaves its file: it goes at the next launch, however young. A
    // running copy's file stays until it is far older than any write; earlier versions used the
    // plain ".tmp" name. Names the store never makes are a user's and are never touched.
    const std::string dead = std::to_string(deadPid()), alive = std::to_string(::getppid());
    const fs::path killed = m_dir / ("save.json.tmp." + dead + ".3");
    const fs::path live = m_dir / ("save.json.tmp." + alive + ".7"),
                   legacy = m_dir / "save.json.tmp";
    const std::vector<fs::path> users = {m_dir / "save.json.tmp.backup", m_dir / "save.json.tmpl",
                                         m_dir / ("save.json.tmp." + dead),
                                         m_dir / ("save.json.tmp." + dead + ".3.old")};
    for (const fs::path& p : {killed, live, legacy}) writeText(p, "{\"level\": 9}");
    for (const fs::path& p : users) {
        writeText(p, "{\"level\": 9}");
        age(p, 3600);
    }
    rt::FileStore store(m_path, m_log);
    EXPECT_FALSE(fs::exists(killed));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(legacy));
    store.setInt("level", 1);
    EXPECT_TRUE(fs::exists(live));

    age(live, 3600);
    age(legacy, 3600);
    // A write clears them as well as a launch does.
    store.setInt("level", 2);
    EXPECT_FALSE(fs::exists(live));
    EXPECT_FALSE(fs::exists(legacy));
    for (const fs::path& p : users) EXPECT_TRUE(fs::exists(p)) << p;
    EXPECT_EQ(rt::FileStore(m_path, m_log).getInt("level"), 2);
}

TEST_F(FileStoreTest, PlantedLinksAtTemporaryNamesAreNeverFollowed) {
    const fs::path victim = m_dir / "victim.txt";
    writeText(victim, "precious");
    const std::string first = m_path + ".tmp.planted", second = m_path + ".tmp.taken";
    fs::create_symlink(victim, first);
    writeText(second, "another writer's");
    {
        // The first two names are occupied, one by a link and one by a regular file, so the store
        // has to pass over both and settle on the third. Opening the first name in the ordinary
        // way would follow the link and overwrite the victim.
        NamedTemporaryStore store(m_path, m_log, {first, second, m_path + ".tmp.free"});
        store.setInt("level", 3);
    }
    EXPECT_EQ(readText(victim), "precious");
    EXPECT_EQ(readText(second), "another writer's");
    EXPECT_TRUE(fs::is_symlink(first));
    EXPECT_EQ(rt::FileStore(m_path, m_log).getInt("level"), 3);
    // Finding a temporary name taken is an expected event that leads to another attempt, so it
    // must not be logged as an error.
    EXPECT_EQ(m_log.count(rt::LogLevel::Error), 0);
}

TEST_F(FileStoreTest, OnlyTheDamagedFileThatWasReadIsMovedAside) {
    writeText(m_path, "{\"level\": ");
    rt::FileStore first(m_path, m_log);
    ASSERT_TRUE(first.loadedDamaged());
    // Meanwhile a second copy of the game saves a sound file in its place.
    {
        rt::FileStore second(m_path + ".other", m_log);
        second.setInt("level", 4);
    }
    fs::rename(m_path + ".other", m_path);
    // The first store still remembers that it loaded a damaged file, but the path now holds a
    // different one. It has to notice the exchange before moving anything, or the sound file would
    // end up as ".damaged".
    first.setBool("UserConsent", true);
    EXPECT_FALSE(fs::exists(m_path + ".damaged"));
    EXPECT_TRUE(rt::FileStore(m_path, m_log).getBool("UserConsent"));
}

TEST_F(FileStoreTest, TwoWritersLeaveTheLastCompleteWrite) {
    // Both load before any file exists, so neither has seen the other's values. Odd rounds write
    // through a and even ones through b, and a fresh reader must find a complete file with the
    // newest level after each write.
    rt::FileStore a(m_path, m_log), b(m_path, m_log);
    for (int i = 1; i <= 20; ++i) {
        (i % 2 ? a : b).setInt("level", i);
        rt::FileStore reader(m_path, m_log);
        ASSERT_FALSE(reader.loadedDamaged());
        ASSERT_EQ(reader.getInt("level"), i);
    }
    EXPECT_TRUE(temporaries(m_dir).empty());
    EXPECT_EQ(m_log.count(rt::LogLevel::Error), 0);
}

TEST_F(FileStoreTest, CrashBetweenWriteAndRenameKeepsTheOldFile) {
    {
        rt::FileStore store(m_path, m_log);
        store.setInt("level", 2);
        store.setBool("UserConsent", true);
    }
    const std::string before = readText(m_path);
    {
        CrashingFileStore store(m_path, m_log);
        // Set after construction, so the store has already loaded level 2 and only the writes that
        // follow are cut short.
        store.crash = true;
        store.setInt("level", 5);
        store.flush();
        EXPECT_EQ(store.getInt("level"), 5);  // memory has it, the disk does not
        EXPECT_EQ(readText(m_path), before);
        // One is left by setInt and one by flush, which tries again because the value is still
        // unsaved. The second attempt uses a new name instead of reusing the first.
        EXPECT_EQ(temporaries(m_dir).size(), 2u);
    }
    // The leftovers hold the newer level 5, yet loading must not recover from them: only a file
    // that was renamed into place counts.
    rt::FileStore reopened(m_path, m_log);
    EXPECT_EQ(reopened.getInt("level"), 2);
    EXPECT_TRUE(reopened.getBool("UserConsent"));
    EXPECT_FALSE(reopened.loadedDamaged());

    reopened.setInt("level", 3);
    EXPECT_EQ(rt::FileStore(m_path, m_log).getInt("level"), 3);
    EXPECT_EQ(m_log.count(rt::LogLevel::Error), 0);
}

TEST_F(FileStoreTest, CrashOnTheVeryFirstWriteLeavesNoFile) {
    {
        CrashingFileStore store(m_path, m_log);
        store.crash = true;
        store.setBool("UserConsent", true);
    }
    // With no older file to fall back on, the path stays absent, and the next load treats that as
    // an ordinary first start instead of damage.
    EXPECT_FALSE(fs::exists(m_path));
    rt::FileStore reopened(m_path, m_log);
    EXPECT_FALSE(reopened.getBool("UserConsent"));
    EXPECT_FALSE(reopened.loadedDamaged());
}

// Counts the writes that get as far as the rename, and abandons the first `failures` of them.
class CountingFileStore : public rt::FileStore {
public:
    using rt::FileStore::FileStore;
    int writes = 0;
    int failures = 0;

protected:
    bool beforeRename() override {
        ++writes;
        return failures-- <= 0;
    }
};

TEST_F(FileStoreTest, ASetIsWrittenOnceAndAFlushWritesOnlyWhatFailed) {
    CountingFileStore store(m_path, m_log);
    store.setInt("level", 2);
    store.flush();
    EXPECT_EQ(store.writes, 1);
    EXPECT_EQ(rt::FileStore(m_path, m_log).getInt("level"), 2);

    store.failures = 1;
    store.setInt("level", 3);
    EXPECT_EQ(rt::FileStore(m_path, m_log).getInt("level"), 2);
    store.flush();
    store.flush();
    EXPECT_EQ(store.writes, 3);
    EXPECT_EQ(rt::FileStore(m_path, m_log).getInt("level"), 3);
}

TEST_F(FileStoreTest, TwoCopiesMergeTheirWritesAndProgressNeverFalls) {
    // A waits at the consent screen while B plays the whole day.
    rt::FileStore a(m_path, m_log), b(m_path, m_log);
    for (rt::FileStore* s : {&a, &b}) {
        s->keepRising("level");
        s->keepRising("level5");
    }
    b.setBool("UserConsent", true);
    b.setInt("level", 5);
    b.setInt("level5", 1);
    b.setBool("muted", true);
    a.setBool("UserConsent", true);
    rt::FileStore after(m_path, m_log);
    EXPECT_EQ(after.getInt("level"), 5);
    EXPECT_EQ(after.getInt("level5"), 1);
    EXPECT_TRUE(after.getBool("muted"));
    // A sees what B saved from its own write on.
    EXPECT_EQ(a.getInt("level"), 5);

    // A key that is not progress takes the last value set; progress keeps the highest.
    a.setBool("muted", false);
    a.setInt("level", 3);
    b.setInt("level5", 0);
    rt::FileStore later(m_path, m_log);
    EXPECT_FALSE(later.getBool("muted", true));
    EXPECT_EQ(later.getInt("level"), 5);
    EXPECT_EQ(later.getInt("level5"), 1);
    EXPECT_EQ(a.getInt("level"), 5);
    EXPECT_EQ(m_log.count(rt::LogLevel::Error), 0);
}

TEST_F(FileStoreTest, AnErasedKeyIsGoneFromTheFileEvenWhereItIsKeptRisingAndAnotherCopyHasMore) {
    rt::FileStore a(m_path, m_log), b(m_path, m_log);
    for (rt::FileStore* s : {&a, &b}) s->keepRising("level");
    a.setInt("level", 2);
    b.setInt("level", 5);
    b.setBool("UserConsent", true);
    // A starts over: a lower set would be refused by the merge, an erase is not.
    a.setInt("level", 1);
    EXPECT_EQ(rt::FileStore(m_path, m_log).getInt("level"), 5);
    a.erase("level");
    EXPECT_FALSE(a.contains("level"));
    {
        rt::FileStore after(m_path, m_log);
        EXPECT_FALSE(after.contains("level"));
        EXPECT_TRUE(after.getBool("UserConsent")) << "only the erased key goes";
    }
    // Rising again from nothing, and a set after an erase is written as a set.
    a.erase("level");
    a.setInt("level", 2);
    EXPECT_EQ(rt::FileStore(m_path, m_log).getInt("level"), 2);
    // Erasing what is not there writes a file that still holds the rest.
    a.erase("never-set");
    EXPECT_EQ(rt::FileStore(m_path, m_log).getInt("level"), 2);
    EXPECT_EQ(m_log.count(rt::LogLevel::Error), 0);
}

// Writers killed at random moments, two or three at once on one file, each saving its own key
// and a shared progress value: after every kill the file reads whole, no key that was in it is
// gone, and the progress never falls.
TEST_F(FileStoreTest, KilledWritersNeitherTearNorLoseWhatOthersSaved) {
    std::mt19937 rng(7);
    std::set<std::string> seen;
    int highest = 0;
    const auto holds = [this](const std::string& key) {
        rt::RecordingLog quiet;
        return rt::FileStore(m_path, quiet).contains(key);
    };
    for (int round = 0; round < 24; ++round) {
        const int writers = 2 + round % 2;
        std::vector<pid_t> pids;
        for (int w = 0; w < writers; ++w) {
            const std::string mine = "writer" + std::to_string(round) + "." + std::to_string(w);
            const pid_t pid = ::fork();
            if (pid == 0) {
                rt::RecordingLog log;
                rt::FileStore store(m_path, log);
                store.keepRising("level");
                // As often as a game could ever save, and far more often than it does.
                for (int i = 1;; ++i) {
                    store.setInt(mine, i);
                    store.setInt("level", store.getInt("level") + 1);
                    ::usleep(1000);
                }
            }
            pids.push_back(pid);
            // Each starts once the one before has saved, so every copy writes over another's.
            for (int wait = 0; wait < 5000 && !holds(mine); ++wait) ::usleep(1000);
            seen.insert(mine);
        }
        ::usleep(std::uniform_int_distribution<int>(1000, 10000)(rng));
        for (const pid_t pid : pids) ::kill(pid, SIGKILL);
        for (const pid_t pid : pids) ::waitpid(pid, nullptr, 0);

        SCOPED_TRACE("round " + std::to_string(round));
        rt::FileStore after(m_path, m_log);
        ASSERT_FALSE(after.loadedDamaged());
        ASSERT_FALSE(after.memoryOnly());
        for (const std::string& key : seen) EXPECT_TRUE(after.contains(key)) << key;
        EXPECT_GE(after.getInt("level"), highest);
        highest = after.getInt("level");
    }
    // Every killed writer's temporary file is gone by the next launch.
    { rt::FileStore next(m_path, m_log); }
    EXPECT_TRUE(temporaries(m_dir).empty());
}

TEST_F(FileStoreTest, AWriteThatCannotGrowTheFileIsALoggedFailure) {
    // Under a file size limit of 0 the system answers a write with SIGXFSZ, which by default
    // ends the process.
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit none{0, 0};
        if (::setrlimit(RLIMIT_FSIZE, &none) != 0) ::_exit(3);
        rt::RecordingLog log;
        {
            rt::FileStore store(m_path, log);
            store.setInt("level", 2);
            if (store.getInt("level") != 2) ::_exit(4);
        }
        const bool told = log.count(rt::LogLevel::Error) == 1 && log.contains("not saved");
        ::_exit(told && temporaries(m_dir).empty() ? 0 : 5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(fs::exists(m_path));
}

TEST_F(FileStoreTest, ADamagedFileIsKeptWhenItsNameIsTaken) {
    fs::create_directory(m_path + ".damaged");
    writeText(m_path + ".damaged/mine", "a user's");
    fs::create_symlink(m_dir / "elsewhere", m_path + ".damaged.1");
    writeText(m_path, "{\"level\": ");
    {
        rt::FileStore store(m_path, m_log);
        store.setInt("level", 1);
    }
    EXPECT_EQ(readText(m_path + ".damaged.2"), "{\"level\": ");
    EXPECT_EQ(readText(m_path + ".damaged/mine"), "a user's");
    EXPECT_TRUE(fs::is_symlink(m_path + ".damaged.1"));
    EXPECT_FALSE(fs::exists(m_dir / "elsewhere"));
    EXPECT_EQ(rt::FileStore(m_path, m_log).getInt("level"), 1);
}

TEST_F(FileStoreTest, ASetThatWouldPassTheSizeLimitIsRefusedAndTheOthersStillSave) {
    const std::string huge(rt::FileStore::kMaxFileBytes, 'k');
    {
        rt::FileStore store(m_path, m_log);
        store.setInt("level", 2);
        store.setInt(huge, 1);
        EXPECT_EQ(m_log.count(rt::LogLevel::Error), 1);
        EXPECT_TRUE(m_log.contains("not saved")) << m_log.lines().back();
        EXPECT_EQ(store.getInt(huge), 1);  // the run keeps it
        store.setInt("level", 3);
        store.flush();
    }
    EXPECT_LE(fs::file_size(m_path), rt::FileStore::kMaxFileBytes);
    rt::FileStore reopened(m_path, m_log);
    EXPECT_FALSE(reopened.loadedDamaged());
    EXPECT_EQ(reopened.getInt("level"), 3);
    EXPECT_FALSE(reopened.contains(huge));
    EXPECT_EQ(m_log.count(rt::LogLevel::Error), 1);
}

TEST_F(FileStoreTest, ALinkedStoreIsWrittenThroughTheLink) {
    fs::create_directory(m_dir / "real");
    const fs::path target = m_dir / "real" / "progress.json";
    writeText(target, "{\"level\": 2}");
    fs::create_symlink("real/progress.json", m_path);
    {
        rt::FileStore store(m_path, m_log);
        EXPECT_EQ(store.getInt("level"), 2);
        store.setBool("UserConsent", true);
    }
    EXPECT_TRUE(fs::is_symlink(m_path));
    EXPECT_EQ(readText(target), "{\n  \"UserConsent\": true,\n  \"level\": 2\n}\n");
    EXPECT_TRUE(temporaries(m_dir / "real", "progress.json").empty());

    // A link to nothing is not replaced by a file of the store's own.
    const std::string dangling = (m_dir / "gone.json").string();
    fs::create_symlink(m_dir / "missing" / "x.json", dangling);
    m_log.clear();
    {
        rt::FileStore store(dangling, m_log);
        store.setInt("level", 4);
    }
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_FALSE(fs::exists(m_dir / "missing"));
    EXPECT_TRUE(m_log.contains("[error] store file " + dangling + " not saved"));
}

TEST_F(FileStoreTest, AWriteThatMustWaitForTheLockDoesNotHoldTheCaller) {
    {
        rt::FileStore store(m_path, m_log);
        store.setInt("level", 1);
    }
    const std::string before = readText(m_path);
    const int other = ::open((m_path + ".lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(::flock(other, LOCK_EX), 0);  // another copy is writing
    {
        rt::FileStore store(m_path, m_log);
        store.setInt("level", 2);
        store.setBool("UserConsent", true);
        // Back at once, with nothing written behind the other copy's back.
        EXPECT_EQ(readText(m_path), before);
        EXPECT_EQ(store.getInt("level"), 2);
        ::flock(other, LOCK_UN);
        store.finishWrites();
        rt::FileStore after(m_path, m_log);
        EXPECT_EQ(after.getInt("level"), 2);
        EXPECT_TRUE(after.getBool("UserConsent"));
        // The last value set before the program ends is on disk when the store goes.
        ASSERT_EQ(::flock(other, LOCK_EX), 0);
        store.setInt("level", 3);
        ::flock(other, LOCK_UN);
    }
    ::close(other);
    EXPECT_EQ(rt::FileStore(m_path, m_log).getInt("level"), 3);
    EXPECT_EQ(m_log.count(rt::LogLevel::Error), 0);
    EXPECT_EQ(m_log.count(rt::LogLevel::Warning), 0);
}

}  // namespace
