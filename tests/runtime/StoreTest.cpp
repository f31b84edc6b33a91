#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "services/FileStore.h"
#include "services/MemoryStore.h"
#include "services/RecordingLog.h"

namespace {

namespace fs = std::filesystem;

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

// A fresh folder per test, removed afterwards.
class FileStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "orvantide-store-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_path = (m_dir / "save.json").string();
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path m_dir;
    std::string m_path;
    rt::RecordingLog m_log;
};

// Stands in for a power cut after the new file is written but before it replaces the old one.
class CrashingFileStore : public rt::FileStore {
public:
    using rt::FileStore::FileStore;
    bool crash = false;

protected:
    bool beforeRename() override { return !crash; }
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
    const std::string nested = (m_dir / "a" / "b" / "save.json").string();
    {
        rt::FileStore store(nested, m_log);
        store.setInt("level", 2);
        // Already on disk before any flush: a crash now keeps the level.
        EXPECT_EQ(readText(nested), "{\n  \"level\": 2\n}\n");
        store.setBool("UserConsent", true);
        store.setInt("Score", -2147483647 - 1);
        store.setBool("muted", false);
        store.setInt("odd \"key\"\\\n\x01", 5);
    }
    EXPECT_EQ(readText(nested),
              "{\n  \"Score\": -2147483648,\n  \"UserConsent\": true,\n  \"level\": 2,\n"
              "  \"muted\": false,\n  \"odd \\\"key\\\"\\\\\\n\\u0001\": 5\n}\n");
    struct stat info {};
    ASSERT_EQ(::stat(nested.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(fs::exists(nested + ".tmp"));

    rt::FileStore reopened(nested, m_log);
    EXPECT_EQ(reopened.getInt("level"), 2);
    EXPECT_TRUE(reopened.getBool("UserConsent"));
    EXPECT_EQ(reopened.getInt("Score"), -2147483647 - 1);
    EXPECT_FALSE(reopened.getBool("muted", true));
    EXPECT_EQ(reopened.getInt("odd \"key\"\\\n\x01"), 5);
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
    EXPECT_TRUE(store.has("caf\xc3\xa9\xf0\x9f\x9a\x93/"));
    writeText(m_path, "{}");
    EXPECT_TRUE(rt::FileStore(m_path, m_log).values().empty());
    EXPECT_EQ(m_log.count(rt::LogLevel::Error), 0);
}

TEST_F(FileStoreTest, DamagedFileIsReportedReadAsEmptyAndKept) {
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
    };
    for (const std::string& text : damaged) {
        SCOPED_TRACE("file: " + text);
        writeText(m_path, text);
        fs::remove(m_path + ".damaged");
        m_log.clear();
        rt::FileStore store(m_path, m_log);
        EXPECT_TRUE(store.loadedDamaged());
        EXPECT_TRUE(store.values().empty());
        ASSERT_EQ(m_log.count(rt::LogLevel::Error), 1);
        EXPECT_TRUE(m_log.contains(m_path)) << m_log.lines().front();
        // The damaged file stays where it was until the first write moves it aside.
        EXPECT_EQ(readText(m_path), text);
        store.setInt("level", 1);
        EXPECT_EQ(readText(m_path + ".damaged"), text);
        EXPECT_EQ(rt::FileStore(m_path, m_log).getInt("level"), 1);
    }
}

TEST_F(FileStoreTest, UnreadablePathIsReportedAndReadAsEmpty) {
    fs::create_directory(m_path);  // a folder where the file should be
    rt::FileStore store(m_path, m_log);
    EXPECT_TRUE(store.loadedDamaged());
    EXPECT_EQ(store.getInt("level", 3), 3);
    EXPECT_TRUE(m_log.contains("[error] store file " + m_path));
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
        store.crash = true;
        store.setInt("level", 5);
        store.flush();
        EXPECT_EQ(store.getInt("level"), 5);  // memory has it, the disk does not
        EXPECT_EQ(readText(m_path), before);
        EXPECT_TRUE(fs::exists(m_path + ".tmp"));
    }
    rt::FileStore reopened(m_path, m_log);
    EXPECT_EQ(reopened.getInt("level"), 2);
    EXPECT_TRUE(reopened.getBool("UserConsent"));
    EXPECT_FALSE(reopened.loadedDamaged());
    EXPECT_FALSE(fs::exists(m_path + ".tmp"));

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
    EXPECT_FALSE(fs::exists(m_path));
    rt::FileStore reopened(m_path, m_log);
    EXPECT_FALSE(reopened.getBool("UserConsent"));
    EXPECT_FALSE(reopened.loadedDamaged());
}

}  // namespace
