/*
 * Builds tiny zip archives in memory, writes them to a scratch folder and checks what
 * rt::ZipAssetSource accepts, reads, lists, unpacks and refuses. A test describes its archive as a
 * list of ZipEntry values, zip() turns them into bytes, the fixture's write() puts those in a file
 * and returns its path, and the test opens that path. Since zip() lets single header fields
 * disagree with the data, one helper produces both good and broken archives. The fixture gives a
 * test its own folder and removes it afterwards.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "runtime/resources/ZipAssetSource.h"

namespace {

// A small zip writer: stored entries, each field open to damage.
struct ZipEntry {
    std::string name;
    std::string data;
    // Only the label in the headers: the data is written as it stands whatever this says. In the
    // zip format 0 means stored and 8 deflated, so an 8 here is enough to make an entry count as
    // compressed.
    std::uint16_t method = 0;
    // Signed and wider than the 32-bit field it fills, so -1 can mean "not set" while 0 stays
    // usable as a real value.
    std::int64_t packedSize = -1;   // as the directory says; -1: the data's size
    std::int64_t localOffset = -1;  // as the directory says; -1: where it was written
    bool wrongCrc = false;
};

// The usual zip CRC-32, worked bit by bit without a table. Bytes are taken as unsigned char
// because a negative char would flip the upper 24 bits of the sum as well. Empty data gives 0, as
// the final inversion undoes the starting value.
std::uint32_t crcOf(const std::string& data) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : data) {
        c ^= b;
        for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return c ^ 0xFFFFFFFFu;
}

// Zip numbers are little-endian, so the low byte goes first whatever the machine's own order. Bits
// above the sixteenth are dropped.
void put16(std::string& out, unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8 & 0xFF);
}
// Low half first: 0x04034b50 comes out as the bytes 50 4b 03 04, which begin with "PK".
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// Local headers with their data go to out while the matching directory records collect in cd,
// because the directory must follow the last file. With no extra fields or comments, a local
// header takes 30 bytes plus the name, a directory record 46 plus the name, and the end record 22.
// Tests that patch bytes by offset rely on these sizes.
std::string zip(const std::vector<ZipEntry>& entries) {
    std::string out, cd;
    for (const ZipEntry& e : entries) {
        // Must be taken before anything of this entry is appended, since the directory has to
        // point at the start of the local header.
        const auto local = static_cast<std::uint32_t>(out.size());
        const auto size = static_cast<std::uint32_t>(e.data.size());
        const auto packed = e.packedSize < 0 ? size : static_cast<std::uint32_t>(e.packedSize);
        put32(out, 0x04034b50);
        put16(out, 10);
        put16(out, 0);
        put16(out, e.method);
        // The same altered sum goes into both headers, so they still agree with each other and
        // only hashing the data shows the mismatch.
        const std::uint32_t crc = crcOf(e.data) ^ (e.wrongCrc ? 1u : 0u);
        put32(out, 0);  // time and date
        put32(out, crc);
        put32(out, packed);
        put32(out, size);
        put16(out, static_cast<unsigned>(e.name.size()));
        put16(out, 0);
        out += e.name;
        out += e.data;
        put32(cd, 0x02014b50);
        put16(cd, 20);
        put16(cd, 10);
        put16(cd, 0);
        put16(cd, e.method);
        put32(cd, 0);
        put32(cd, crc);
        put32(cd, packed);
        put32(cd, size);
        put16(cd, static_cast<unsigned>(e.name.size()));
        put16(cd, 0);
        put16(cd, 0);
        put16(cd, 0);
        put16(cd, 0);
        put32(cd, 0);
        put32(cd, e.localOffset < 0 ? local : static_cast<std::uint32_t>(e.localOffset));
        cd += e.name;
    }
    // Likewise taken before cd is appended, as the end record gives the directory's start.
    const auto cdOffset = static_cast<std::uint32_t>(out.size());
    out += cd;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<unsigned>(entries.size()));
    put16(out, static_cast<unsigned>(entries.size()));
    put32(out, static_cast<std::uint32_t>(cd.size()));
    put32(out, cdOffset);
    put16(out, 0);
    return out;
}

class ZipAssetSourceTest : public ::testing::Test {
protected:
    // Numbers the files 0.zip, 1.zip and so on, so a later archive doesn't overwrite one that a
    // test still has open.
    std::string write(const std::string& bytes) {
        std::string file = std::to_string(m_count++);
        file += ".zip";
        const std::string path = (m_dir / file).string();
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    // Runs while the fixture is being constructed, when current_test_info() already names the
    // running test. That name keeps tests of this fixture out of each other's folders.
    std::filesystem::path m_dir = [] {
        auto d =
            std::filesystem::temp_directory_path() /
            ("orvantide-zip-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(d);
        return d;
    }();
    int m_count = 0;
};

std::string text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(ZipAssetSourceTest, ReadsStoredEntriesByNameAndListsFolders) {
    const std::string path = write(zip({{"main/", ""},
                                        {"main/play.png", "PNGDATA"},
                                        {"main/deep/b.png", "B"},
                                        {"sounds/click.mp3", "ID3 click"},
                                        {"empty.txt", ""}}));
    std::string error;
    auto source = rt::ZipAssetSource::open(path, error);
    ASSERT_TRUE(source) << error;
    // Five entries but four files: the folder entry "main/" isn't counted.
    EXPECT_EQ(source->fileCount(), 4u);
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(source->read("main/play.png", out));
    EXPECT_EQ(text(out), "PNGDATA");
    ASSERT_TRUE(source->readStart("sounds/click.mp3", 3, out));
    EXPECT_EQ(text(out), "ID3");
    // An empty file is a successful read, and out must lose the "ID3" left by the call before.
    ASSERT_TRUE(source->read("empty.txt", out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(source->read("main", out));
    EXPECT_FALSE(source->read("main/missing.png", out));
    // Names are looked up as spelled, so a path that would resolve to an existing file doesn't
    // match.
    EXPECT_FALSE(source->read("main/../main/play.png", out));
    EXPECT_FALSE(source->exists("/main/play.png"));
    // Listing goes down into subfolders and comes back in name order, although play.png was
    // written first.
    EXPECT_EQ(source->list("main", ".png"),
              (std::vector<std::string>{"main/deep/b.png", "main/play.png"}));
    EXPECT_EQ(source->list("", ".mp3"), (std::vector<std::string>{"sounds/click.mp3"}));
    // The folder has to match as a whole name; "mai" is merely the beginning of "main".
    EXPECT_TRUE(source->list("mai", "").empty());
}

// A file whose bytes are not what the archive says reads as missing; a look at its start, as
// the sound check takes, still reads.
TEST_F(ZipAssetSourceTest, AFileThatFailsItsChecksumReadsAsMissing) {
    std::string error;
    auto source = rt::ZipAssetSource::open(
        write(zip({{"good.png", "GOOD"}, {"bad.png", "BADBYTES", 0, -1, -1, true}})), error);
    // Opening succeeds despite the wrong checksum, which comes to light when the file is read.
    ASSERT_TRUE(source) << error;
    std::vector<std::uint8_t> out;
    EXPECT_TRUE(source->read("good.png", out));
    EXPECT_FALSE(source->read("bad.png", out));
    // out held "GOOD" from the read before, so a failed read has to clear it.
    EXPECT_TRUE(out.empty());
    ASSERT_TRUE(source->readStart("bad.png", 3, out));
    EXPECT_EQ(text(out), "BAD");
}

// Files fetched after launch land in the tree whole; a damaged one stops the unpacking with its
// name, and no half file is left where the tree would read it.
TEST_F(ZipAssetSourceTest, ExtractsEveryFileIntoAFolderAndStopsAtADamagedOne) {
    std::string error;
    auto good = rt::ZipAssetSource::open(
        write(zip({{"level/a.png", "AAAA"}, {"level/deep/b.png", "BB"}, {"c.fnt", "C"}})), error);
    ASSERT_TRUE(good) << error;
    const std::filesystem::path tree = m_dir / "tree";
    std::filesystem::create_directories(tree / "level");
    // One byte longer than the new content, so writing over it without truncating would leave
    // "AAAAe".
    std::ofstream(tree / "level" / "a.png") << "stale";
    ASSERT_TRUE(good->extractTo(tree.string(), error)) << error;
    const auto readBack = [&](const char* rel) {
        std::ifstream in(tree / rel, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(readBack("level/a.png"), "AAAA");
    EXPECT_EQ(readBack("level/deep/b.png"), "BB");
    EXPECT_EQ(readBack("c.fnt"), "C");

    auto damaged = rt::ZipAssetSource::open(
        write(zip({{"x/bad.png", "BADBYTES", 0, -1, -1, true}, {"y/later.png", "L"}})), error);
    ASSERT_TRUE(damaged) << error;
    const std::filesystem::path other = m_dir / "other";
    EXPECT_FALSE(damaged->extractTo(other.string(), error));
    EXPECT_NE(error.find("x/bad.png"), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(other / "x" / "bad.png"));
    EXPECT_FALSE(std::filesystem::exists(other / "x" / "bad.png.part"));
    // This entry is sound but comes after the damaged one, so its absence shows that unpacking
    // stopped there.
    EXPECT_FALSE(std::filesystem::exists(other / "y" / "later.png"));
}

// A package: its code and resources compressed around an assets folder of stored entries.
TEST_F(ZipAssetSourceTest, AFolderInsideAPackageIsATreeOfItsOwn) {
    const std::string path = write(zip({{"classes.dex", "code", 8},
                                        {"assets/main/play.png", "PNGDATA"},
                                        {"assets/sounds/click.mp3", "ID3"},
                                        {"res/../../x", "elsewhere"}}));
    std::string error;
    // Opened as a whole, the package is refused; with "!/assets" added, only what lies under that
    // folder has to qualify, and names become relative to it.
    EXPECT_FALSE(rt::ZipAssetSource::open(path, error));
    auto tree = rt::ZipAssetSource::open(path + "!/assets", error);
    ASSERT_TRUE(tree) << error;
    EXPECT_EQ(tree->fileCount(), 2u);
    std::vector<std::uint8_t> out;
    ASSERT_TRUE(tree->read("main/play.png", out));
    EXPECT_EQ(text(out), "PNGDATA");
    EXPECT_FALSE(tree->exists("classes.dex"));
    EXPECT_FALSE(rt::ZipAssetSource::open(path + "!/../assets", error));
    // A compressed entry inside the chosen folder still refuses the tree.
    EXPECT_FALSE(rt::ZipAssetSource::open(
        write(zip({{"classes.dex", "code", 8}, {"assets/a.png", "A", 8}})) + "!/assets", error));
    EXPECT_NE(error.find("compressed"), std::string::npos) << error;
}

TEST_F(ZipAssetSourceTest, ManyThreadsReadAtOnce) {
    std::vector<ZipEntry> entries;
    std::vector<std::string> names;
    for (int i = 0; i < 16; ++i) {
        names.push_back(std::string(1, 'f').append(std::to_string(i)));
        // File i is 5000 + i bytes of one letter, so both its length and its ends tell it from the
        // other fifteen.
        entries.push_back({names.back(), std::string(5000 + i, static_cast<char>('a' + i))});
    }
    std::string error;
    auto source = rt::ZipAssetSource::open(write(zip(entries)), error);
    ASSERT_TRUE(source) << error;
    // One slot per thread, so counting needs no lock; the slots are compared only after the joins.
    std::vector<int> bad(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            std::vector<std::uint8_t> out;
            for (int round = 0; round < 200; ++round) {
                // Staggers the threads so that in a given round they ask for different files:
                // thread 3 in round 14 reads file 1.
                const int i = (round + t) % 16;
                if (!source->read(names[static_cast<std::size_t>(i)], out) ||
                    out.size() != 5000u + i || out.front() != 'a' + i || out.back() != 'a' + i)
                    ++bad[static_cast<std::size_t>(t)];
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(bad, std::vector<int>(8, 0));
}

TEST_F(ZipAssetSourceTest, RefusesDamagedAndHostileArchivesWithTheReason) {
    std::string good = zip({{"a.png", "AAAA"}, {"b.png", "BBBB"}});
    // Cuts into the 22-byte end record, leaving 17 bytes of it.
    std::string truncated = good.substr(0, good.size() - 5);
    std::string badDirectory = good;
    // Counts back over the end record and two directory records with five-letter names: 202 - 22 -
    // 102 = 78, just after the two 39-byte local entries.
    badDirectory[badDirectory.size() - 22 - 2 * (46 + 5)] = 'X';  // the first directory signature
    // reason is a piece of the expected message, so a case fails if its archive is turned down on
    // other grounds.
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"overlapping entries", zip({{"a.png", "AAAA"}, {"b.png", "BBBB", 0, -1, 0}}), "overlap"},
        {"a size past the end", zip({{"a.png", "AAAA", 0, 1 << 20}}), "compressed"},
        {"a compressed entry", zip({{"a.png", "AAAA", 8}}), "compressed"},
        {"a name with ..", zip({{"a/../../etc/passwd", "x"}}), "outside the tree"},
        {"an absolute name", zip({{"/etc/passwd", "x"}}), "outside the tree"},
        {"a backslash name", zip({{"a\\..\\b", "x"}}), "outside the tree"},
        {"a repeated name", zip({{"a.png", "A"}, {"a.png", "B"}}), "twice"},
        {"a local header elsewhere", zip({{"a.png", "AAAA", 0, -1, 2}}), "local header"},
        {"no end record", truncated, "no end of central directory"},
        {"a damaged directory", badDirectory, "damaged"},
        {"not a zip at all", std::string(100, 'z'), "no end of central directory"},
        {"nothing", "", "too short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string error;
        EXPECT_FALSE(rt::ZipAssetSource::open(write(c.bytes), error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_NE(error.find("refused"), std::string::npos) << error;
    }
    // A data size past the files, though stored: the same size on both sides of the directory.
    std::string pastEnd = zip({{"a.png", "AAAA"}});
    // Offsets 18 and 22 are the low bytes of the packed and full sizes. Both change from 4 to 127,
    // more than the 112-byte archive holds, and since they stay equal the entry doesn't look
    // compressed.
    for (std::size_t at : {std::size_t{18}, std::size_t{22}}) pastEnd[at] = '\x7f';  // local sizes
    // The directory starts at 112 - 22 - 51 = 39; its two size fields lie 20 and 24 bytes into the
    // record.
    const std::size_t cd = pastEnd.size() - 22 - (46 + 5);
    for (std::size_t at : {cd + 20, cd + 24}) pastEnd[at] = '\x7f';
    std::string error;
    EXPECT_FALSE(rt::ZipAssetSource::open(write(pastEnd), error));
    EXPECT_NE(error.find("runs past the end"), std::string::npos) << error;
    EXPECT_FALSE(rt::ZipAssetSource::open((m_dir / "none.zip").string(), error));
    EXPECT_NE(error.find("none.zip"), std::string::npos) << error;
}

TEST_F(ZipAssetSourceTest, AnAssetTreeIsAFolderOrAnArchive) {
    std::string error;
    auto folder = rt::openAssetTree(m_dir.string(), error);
    ASSERT_TRUE(folder);
    EXPECT_NE(folder->describe().find("folder"), std::string::npos);
    auto archive = rt::openAssetTree(write(zip({{"x/a.png", "A"}})), error);
    ASSERT_TRUE(archive) << error;
    EXPECT_TRUE(archive->exists("x/a.png"));
    // An archive that can't be opened yields a null tree here too, not an empty one.
    EXPECT_FALSE(rt::openAssetTree(write(zip({{"x/a.png", "A", 8}})), error));
}

}  // namespace
