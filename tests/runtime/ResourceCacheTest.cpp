#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "runtime/host/HostCore.h"
#include "runtime/render/PngWriter.h"
#include "runtime/resources/ResourceCache.h"
#include "runtime/resources/SoundCheck.h"

namespace {

// Keeps the text of errors and drops the other levels, so an empty list says nothing about
// warnings. There is no lock around the vector, so errors must not arrive from two threads at
// once.
class CountingLog : public rt::Log {
public:
    void write(rt::LogLevel level, const std::string& text) override {
        if (level == rt::LogLevel::Error) errors.push_back(text);
    }
    std::vector<std::string> errors;
};

// A fresh asset folder per test, removed afterwards.
class ResourceCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name together with the process id keeps tests apart when several processes
        // run at the same time.
        m_root = std::filesystem::temp_directory_path() /
                 ("orvantide_cache_" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                  "_" + std::to_string(getpid()));
        // Process ids come round again, so a folder left by an interrupted run could hold files
        // that this test expects to be missing.
        std::filesystem::remove_all(m_root);
        std::filesystem::create_directories(m_root);
    }
    void TearDown() override { std::filesystem::remove_all(m_root); }

    // A literal passed as content ends at its first zero byte when it becomes a std::string.
    // Content that needs zero bytes has to be built with an explicit length.
    void put(const std::string& path, const std::string& content) {
        std::filesystem::path full = m_root / path;
        std::filesystem::create_directories(full.parent_path());
        // The temporary stream closes at the end of the statement, so the bytes are in the file
        // before the cache looks for it. Binary mode keeps line ends inside PNG data from being
        // changed.
        std::ofstream(full, std::ios::binary) << content;
    }
    void putPng(const std::string& path, int w, int h, std::uint8_t red) {
        rt::Image image;
        image.width = w;
        image.height = h;
        // White and opaque except for the red of the first pixel, which serves as a mark to tell
        // one file from another. The picture needs at least one pixel for that.
        image.rgba.assign(static_cast<std::size_t>(w) * h * 4, 255);
        image.rgba[0] = red;
        std::vector<std::uint8_t> bytes;
        // A failed ASSERT returns from this helper alone, which is why it has to be void. The
        // calling test would go on without the file.
        ASSERT_TRUE(rt::encodePng(image, bytes));
        put(path, std::string(bytes.begin(), bytes.end()));
    }
    // Built on the first call, when SetUp has already chosen the folder. Resetting m_cache makes
    // the next call build a new one that remembers nothing, with the same log and the same
    // missing-asset list attached.
    rt::ResourceCache& cache() {
        if (!m_cache) {
            m_cache = std::make_unique<rt::ResourceCache>(rt::AssetFiles(m_root.string()), m_log);
            m_cache->setMissingAssetHandler(
                [this](const std::string& path) { m_missing.push_back(path); });
        }
        return *m_cache;
    }

    std::filesystem::path m_root;
    CountingLog m_log;
    std::vector<std::string> m_missing;
    // Declared last so that it is destroyed first: the cache reports to m_log, and its handler
    // writes to m_missing, so both have to outlive it.
    std::unique_ptr<rt::ResourceCache> m_cache;
};

TEST_F(ResourceCacheTest, LoadsAndCachesTexturesByPath) {
    putPng("pics/a b.png", 3, 2, 10);
    const rt::Texture* t = cache().texture("pics/a b.png");
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->placeholder);
    EXPECT_EQ(t->width(), 3);
    EXPECT_EQ(t->height(), 2);
    EXPECT_EQ(t->image.rgba[0], 10);
    EXPECT_EQ(t->path, "pics/a b.png");
    // The same pointer shows that the second request was answered from the cache, not by a second
    // decode into a new texture.
    EXPECT_EQ(cache().texture("pics/a b.png"), t);
    putPng("pics/c.png", 1, 1, 0);
    const rt::Texture* other = cache().texture("pics/c.png");
    EXPECT_GT(t->id, 0u);
    // Ids start above zero and grow with each texture loaded, so two textures of one cache can be
    // told apart by id.
    EXPECT_GT(other->id, t->id);
    EXPECT_TRUE(m_log.errors.empty());
}

TEST_F(ResourceCacheTest, AMissingOrBrokenPictureIsReportedOnceAndShownAsAPlaceholder) {
    // The first eight bytes are the genuine PNG signature, so recognising the file by its start is
    // not enough; the failure comes from what follows.
    put("broken.png", "\x89PNG\r\n\x1a\nnot really");
    // One path without a file, one that cannot be decoded, and two that point outside the asset
    // folder. They are treated alike: a placeholder instead of null, and one report.
    for (const std::string path :
         {"missing.png", "broken.png", "../outside.png", "/etc/hostname"}) {
        SCOPED_TRACE(path);
        // Clearing both lists makes the counts below apply to this path alone. Two requests
        // follow, so a count of one also proves that the second one stayed silent.
        m_log.errors.clear();
        m_missing.clear();
        const rt::Texture* first = cache().texture(path);
        const rt::Texture* second = cache().texture(path);
        EXPECT_EQ(first, second);
        EXPECT_TRUE(first->placeholder);
        EXPECT_EQ(first->width(), 64);
        EXPECT_EQ(first->height(), 64);
        ASSERT_EQ(m_log.errors.size(), 1u);
        EXPECT_NE(m_log.errors[0].find(path), std::string::npos);
        EXPECT_EQ(m_missing, std::vector<std::string>{path});
    }
    // Its look: a white border around magenta and black checks.
    const rt::Texture* p = cache().texture("missing.png");
    const std::uint8_t* corner = p->image.pixel(0, 0);
    EXPECT_EQ(std::vector<int>(corner, corner + 4), (std::vector<int>{255, 255, 255, 255}));
    const std::uint8_t* check = p->image.pixel(4, 4);
    EXPECT_EQ(std::vector<int>(check, check + 4), (std::vector<int>{255, 0, 255, 255}));
    // Eight pixels to the right of the magenta sample lies a check of the other colour.
    const std::uint8_t* dark = p->image.pixel(12, 4);
    EXPECT_EQ(std::vector<int>(dark, dark + 4), (std::vector<int>{0, 0, 0, 255}));
}

TEST_F(ResourceCacheTest, BuiltInPicturesAreMadeInCode) {
    const rt::Texture* white = cache().solidWhite();
    EXPECT_EQ(white->width(), 1);
    EXPECT_EQ(white->image.rgba, (std::vector<std::uint8_t>{255, 255, 255, 255}));
    const rt::Texture* dot = cache().softDot();
    // Made once and then shared, like a texture that was loaded from a file.
    EXPECT_EQ(dot, cache().softDot());
    EXPECT_NE(dot->id, white->id);
    EXPECT_EQ(dot->width(), 32);
    // The dot is nearly opaque in the middle and fully clear in the corner, and eight pixels below
    // the middle it is already fainter. This pins the fade without fixing its exact curve.
    EXPECT_GT(dot->image.pixel(16, 16)[3], 240);
    EXPECT_EQ(dot->image.pixel(0, 0)[3], 0);
    EXPECT_GT(dot->image.pixel(16, 16)[3], dot->image.pixel(16, 24)[3]);
}

// Wraps frame entries into an atlas description. The sheet is named relative to the description's
// own folder: sheet.png inside ui/sheet.plist is loaded as ui/sheet.png.
std::string atlas(const std::string& sheet, const std::string& frames) {
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>frames</key><dict>" + frames +
           "</dict><key>metadata</key><dict><key>format</key><integer>2</"
           "integer><key>textureFileName</key><string>" +
           sheet + "</string></dict></dict></plist>";
}

// The offset {1,2} and the source size {30,20} are the same for each frame made here, and the
// tests below compare against those numbers.
std::string frame(const std::string& name, const std::string& rect, bool rotated) {
    return "<key>" + name + "</key><dict><key>frame</key><string>" + rect +
           "</string><key>offset</key><string>{1,2}</string><key>rotated</key>" +
           (rotated ? "<true/>" : "<false/>") +
           "<key>sourceSize</key><string>{30,20}</string></dict>";
}

TEST_F(ResourceCacheTest, RegistersAtlasFramesAndLetsALaterAtlasReplaceAName) {
    putPng("ui/sheet.png", 64, 64, 1);
    putPng("ui/other.png", 32, 32, 2);
    put("ui/sheet.plist", atlas("sheet.png", frame("btn.png", "{{2,4},{20,10}}", true) +
                                                 frame("x.png", "{{0,0},{5,5}}", false)));
    put("ui/other.plist", atlas("other.png", frame("btn.png", "{{1,1},{8,8}}", false)));
    ASSERT_TRUE(cache().loadAtlas("ui/sheet.plist"));
    const rt::SpriteFrame* btn = cache().spriteFrame("btn.png");
    ASSERT_NE(btn, nullptr);
    // The frame shares the texture that the cache holds under the resolved path, so a sheet is
    // decoded once however many frames use it.
    EXPECT_EQ(btn->texture, cache().texture("ui/sheet.png"));
    // The rectangle comes back as written, 20 by 10, even though the frame is rotated; sides are
    // not swapped while loading.
    EXPECT_EQ(btn->rect, rt::Rect(2, 4, 20, 10));
    EXPECT_TRUE(btn->rotated);
    EXPECT_EQ(btn->offset, rt::Vec2(1, 2));
    EXPECT_EQ(btn->originalSize, rt::Size(30, 20));
    EXPECT_EQ(cache().spriteFrame("nothing.png"), nullptr);

    ASSERT_TRUE(cache().loadAtlas("ui/other.plist"));
    const rt::SpriteFrame* replaced = cache().spriteFrame("btn.png");
    EXPECT_EQ(replaced->texture, cache().texture("ui/other.png"));
    EXPECT_EQ(replaced->rect, rt::Rect(1, 1, 8, 8));
    EXPECT_EQ(btn->rect, rt::Rect(2, 4, 20, 10));  // a sprite holding the old frame keeps it
    // The second atlas replaces names one by one. This frame occurs in the first atlas alone and
    // must survive.
    EXPECT_NE(cache().spriteFrame("x.png"), nullptr);
    EXPECT_TRUE(m_log.errors.empty());
}

TEST_F(ResourceCacheTest, BrokenAtlasesAreReportedOnceNamingTheFile) {
    // The frames key has no value and the dictionary is never closed, so parsing fails.
    put("bad.plist", "<plist><dict><key>frames</key></plist>");
    put("nosheet.plist", atlas("gone.png", frame("f.png", "{{0,0},{10,10}}", true)));
    EXPECT_FALSE(cache().loadAtlas("bad.plist"));
    EXPECT_FALSE(cache().loadAtlas("bad.plist"));
    EXPECT_FALSE(cache().loadAtlas("absent.plist"));
    // Three failing calls but two errors: the second request for bad.plist returns false again
    // without another report.
    ASSERT_EQ(m_log.errors.size(), 2u);
    EXPECT_NE(m_log.errors[0].find("bad.plist"), std::string::npos);
    EXPECT_NE(m_log.errors[1].find("absent.plist"), std::string::npos);

    // A sheet that is missing still gives frames: the whole placeholder at the frame's own size.
    ASSERT_TRUE(cache().loadAtlas("nosheet.plist"));
    const rt::SpriteFrame* f = cache().spriteFrame("f.png");
    ASSERT_NE(f, nullptr);
    EXPECT_TRUE(f->texture->placeholder);
    // The atlas asked for a rotated 10 x 10 part. The placeholder has no such part, so the frame
    // shows the full 64 x 64 picture upright, while the original size still comes from the atlas
    // and keeps the layout unchanged.
    EXPECT_EQ(f->rect, rt::Rect(0, 0, 64, 64));
    EXPECT_FALSE(f->rotated);
    EXPECT_EQ(f->originalSize, rt::Size(30, 20));
    EXPECT_EQ(m_missing, (std::vector<std::string>{"bad.plist", "absent.plist", "gone.png"}));
}

TEST_F(ResourceCacheTest, LoadsFontsWithTheirPagesAndFallsBackToAnEmptyFont) {
    putPng("fonts/digits.png", 16, 16, 3);
    // The page file is looked up next to the font description, so digits.png becomes
    // fonts/digits.png. Character id 49 is the code of the digit 1, which the glyph check below
    // uses.
    put("fonts/digits.fnt",
        "common lineHeight=20 base=16 scaleW=16 scaleH=16 pages=1\n"
        "page id=0 file=\"digits.png\"\n"
        "char id=49 x=0 y=0 width=8 height=12 xoffset=0 yoffset=2 xadvance=9 page=0\n");
    const rt::BitmapFont* font = cache().font("fonts/digits.fnt");
    ASSERT_EQ(font->pages.size(), 1u);
    EXPECT_EQ(font->page(0), cache().texture("fonts/digits.png"));
    // A page number beyond those loaded gives null instead of reading past the list.
    EXPECT_EQ(font->page(1), nullptr);
    EXPECT_NE(font->data.glyph('1'), nullptr);
    EXPECT_EQ(cache().font("fonts/digits.fnt"), font);

    put("fonts/bad.fnt", "garbage without a common line\n");
    // One description cannot be parsed and the other does not exist. Both give a font object that
    // lays out no glyphs, so callers need no null check; asking twice still leaves one report
    // each.
    for (const char* path : {"fonts/bad.fnt", "fonts/none.fnt"}) {
        const rt::BitmapFont* empty = cache().font(path);
        cache().font(path);
        std::vector<rt::GlyphQuad> quads;
        rt::Size size;
        rt::layoutText(empty->data, "111", quads, size);
        EXPECT_TRUE(quads.empty());
    }
    EXPECT_EQ(m_log.errors.size(), 2u);
    EXPECT_EQ(m_missing, (std::vector<std::string>{"fonts/bad.fnt", "fonts/none.fnt"}));
}

TEST_F(ResourceCacheTest, ResolvesParticlePicturesAndFallsBackVisibly) {
    putPng("fx/spark.png", 4, 4, 9);
    put("fx/named.plist",
        "<plist><dict><key>maxParticles</key><integer>10</integer>"
        "<key>textureFileName</key><string>spark.png</string></dict></plist>");
    // The description itself is readable here and just its picture is absent, so its values are
    // kept and the soft dot stands in for the picture.
    put("fx/nothing.plist",
        "<plist><dict><key>textureFileName</key><string>gone.png</string></dict></plist>");
    put("fx/broken.plist", "<plist><dict>");

    const rt::ParticleDescription* named = cache().particleDescription("fx/named.plist");
    EXPECT_EQ(named->texture, cache().texture("fx/spark.png"));
    EXPECT_FLOAT_EQ(named->maxParticles, 10);
    EXPECT_TRUE(m_log.errors.empty());

    const rt::ParticleDescription* nothing = cache().particleDescription("fx/nothing.plist");
    EXPECT_EQ(nothing->texture, cache().softDot());
    ASSERT_EQ(m_log.errors.size(), 1u);
    // The log names the description that asked for the picture, while the missing-asset handler
    // receives the picture's own path, fx/gone.png, as the last check shows.
    EXPECT_NE(m_log.errors[0].find("fx/nothing.plist"), std::string::npos);

    const rt::ParticleDescription* broken = cache().particleDescription("fx/broken.plist");
    // The fallback is cached too: the second request gives the same object and adds no error, so
    // the total below stays at two.
    EXPECT_EQ(cache().particleDescription("fx/broken.plist"), broken);
    EXPECT_EQ(broken->texture, cache().softDot());
    EXPECT_FLOAT_EQ(broken->startColor.r, 1);
    EXPECT_FLOAT_EQ(broken->startColor.g, 0);  // magenta
    EXPECT_FLOAT_EQ(broken->startColor.b, 1);
    // A rate above zero matters because a fallback that emitted nothing would hide the problem
    // instead of showing it in magenta.
    EXPECT_GT(broken->emissionRate(), 0);
    EXPECT_EQ(m_log.errors.size(), 2u);
    // The picture a description names but the tree lacks is a missing asset like any other.
    EXPECT_EQ(m_missing, (std::vector<std::string>{"fx/gone.png", "fx/broken.plist"}));
}

// A description whose embedded picture cannot be used and whose named picture is absent has no
// picture at all: a missing asset (the named one, or the description itself when it names none),
// drawn with the soft dot, whatever broke the embedded one.
TEST_F(ResourceCacheTest, ParticlePicturesThatCannotBeHadAreMissingAssets) {
    const std::string gzipCut = "H4sIAAAAAAAAA+3BAQ0AAADCoP";  // a gzip stream cut short
    // A 2 x 4097 picture, zlib-packed, as particle editors embed one: past the side limit.
    rt::Image tall;
    tall.width = 2;
    tall.height = 4097;
    tall.rgba.assign(2u * 4097u * 4u, 200);
    std::vector<std::uint8_t> tallPng;
    ASSERT_TRUE(rt::encodePng(tall, tallPng));
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string tallBase64;
    for (std::size_t i = 0; i < tallPng.size(); i += 3) {
        const std::uint32_t n = static_cast<std::uint32_t>(tallPng[i]) << 16 |
                                (i + 1 < tallPng.size() ? tallPng[i + 1] << 8 : 0) |
                                (i + 2 < tallPng.size() ? tallPng[i + 2] : 0);
        tallBase64 += kDigits[n >> 18 & 63];
        tallBase64 += kDigits[n >> 12 & 63];
        tallBase64 += i + 1 < tallPng.size() ? kDigits[n >> 6 & 63] : '=';
        tallBase64 += i + 2 < tallPng.size() ? kDigits[n & 63] : '=';
    }
    struct Case {
        const char* name;
        std::string embedded;
        bool named;
    };
    const std::vector<Case> cases = {{"bad-base64", "%%%not base64", true},
                                     {"cut-gzip", gzipCut, true},
                                     {"too-large", tallBase64, true},
                                     {"unnamed-cut-gzip", gzipCut, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("fx/") + c.name + ".plist";
        put(path, std::string("<plist><dict>") +
                      (c.named ? "<key>textureFileName</key><string>gone.png</string>" : "") +
                      "<key>textureImageData</key><string>" + c.embedded +
                      "</string></dict></plist>");
        m_cache.reset();
        m_missing.clear();
        m_log.errors.clear();
        const rt::ParticleDescription* d = cache().particleDescription(path);
        EXPECT_EQ(d->texture, cache().softDot());
        EXPECT_EQ(m_missing, (std::vector<std::string>{c.named ? "fx/gone.png" : path}));
        ASSERT_EQ(m_log.errors.size(), 1u);
        EXPECT_NE(m_log.errors[0].find(path), std::string::npos) << m_log.errors[0];
    }
}

// A PCM WAV: its format, then a data chunk of `frames` sample frames.
std::string wav(int bits, int channels, int frames, std::uint32_t claimed = 0xFFFFFFFF) {
    auto le = [](std::uint32_t v, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += static_cast<char>(v >> (8 * i) & 0xFF);
        return out;
    };
    const int block = channels * bits / 8;
    const std::uint32_t data = static_cast<std::uint32_t>(block * frames);
    std::string out = "RIFF" + le(36 + data, 4) + "WAVE" + "fmt " + le(16, 4) + le(1, 2) +
                      le(static_cast<std::uint32_t>(channels), 2) + le(44100, 4) +
                      le(44100u * static_cast<std::uint32_t>(block), 4) +
                      le(static_cast<std::uint32_t>(block), 2) +
                      le(static_cast<std::uint32_t>(bits), 2) + "data" +
                      le(claimed == 0xFFFFFFFF ? data : claimed, 4);
    return out + std::string(data, '\x01');
}

// An ID3v2 tag of `size` bytes after its header.
std::string id3(int size) {
    std::string out = "ID3\x04";
    out += std::string(2, '\0');
    for (int shift : {21, 14, 7, 0}) out += static_cast<char>(size >> shift & 0x7F);
    return out + std::string(static_cast<std::size_t>(size), 'T');
}

// One MPEG-1 layer III frame, 64 kbit/s at 44.1 kHz: 208 bytes.
std::string mp3Frame() {
    return std::string("\xff\xfb\x50\xc4", 4) + std::string(204, 'U');
}

// An Ogg page holding one packet.
std::string oggPage(const std::string& packet) {
    std::string out("OggS\0\x02", 6);
    out += std::string(20, '\0');
    out += '\x01';
    out += static_cast<char>(packet.size());
    return out + packet;
}

// The sounds no host can play although they start like one: each is refused with its reason,
// and the smallest real ones pass.
TEST(SoundCheck, RefusesSoundsThatOnlyStartLikeOne) {
    const std::string header44 = wav(16, 2, 0).substr(0, 44);
    const std::vector<std::pair<std::string, std::string>> refused = {
        {std::string("RIFF\x04\0\0\0WAVE", 12), "a WAV without a format"},
        {header44, "a WAV without sound"},
        {wav(16, 2, 0, 4000), "a WAV cut short before its sound"},
        {wav(16, 1, 4).replace(20, 2, std::string("\x02\0", 2)), "compressed format"},
        {wav(12, 1, 4), "damaged"},
        {id3(30), "an MP3 with a tag and no sound"},
        {id3(30) + mp3Frame().substr(0, 100), "an MP3 cut short in its first frame"},
        {id3(30) + "not a frame", "not a WAV, MP3 or Ogg sound"},
        {std::string("\xff\xfb\xf0\xc4", 4) + std::string(500, 'U'), "not a WAV"},
        {oggPage("\x01vorbis"), "an Ogg file without sound"},
        {oggPage("Speex   ") + oggPage("x"), "not every host decodes"},
        {"RIF", "not a WAV"},
        {"", "not a WAV"},
    };
    for (const auto& [bytes, reason] : refused) {
        SCOPED_TRACE(reason);
        std::size_t need = 1;
        const std::string problem =
            rt::soundProblemIn(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), true, need);
        EXPECT_NE(problem.find(reason), std::string::npos) << problem;
    }
    for (const std::string& good : {wav(16, 2, 1), wav(8, 1, 3), mp3Frame(), id3(5000) + mp3Frame(),
                                    oggPage("OpusHead") + oggPage("OpusTags")}) {
        std::size_t need = 1;
        EXPECT_EQ(
            rt::soundProblemIn(std::vector<std::uint8_t>(good.begin(), good.end()), true, need),
            "");
    }
}

// A long tag before the first frame is read past, however far into the file it reaches.
TEST_F(ResourceCacheTest, SoundsAreReadAsFarAsTheirFirstData) {
    put("sounds/tagged.mp3", id3(100000) + mp3Frame());
    put("sounds/tag-only.mp3", id3(100000));
    put("sounds/notes-first.wav", wav(16, 1, 2).insert(12, "LIST" + std::string("\x40\x9c\0\0", 4) +
                                                               std::string(40000, 'n')));
    EXPECT_TRUE(cache().checkSound("sounds/tagged.mp3"));
    EXPECT_TRUE(cache().checkSound("sounds/notes-first.wav"));
    EXPECT_FALSE(cache().checkSound("sounds/tag-only.mp3"));
    EXPECT_EQ(m_missing, (std::vector<std::string>{"sounds/tag-only.mp3"}));
}

TEST_F(ResourceCacheTest, SoundsThatAreAbsentOrNotSoundsAreReportedOnceWhenFirstPlayed) {
    put("sounds/ok.wav", wav(16, 1, 4));
    put("sounds/ok.mp3", id3(20) + mp3Frame());
    put("sounds/frame.mp3", mp3Frame() + mp3Frame());
    put("sounds/ok.ogg", oggPage("\x01vorbis") + oggPage("\x03vorbis"));
    put("sounds/halved.wav", "RIF");
    put("sounds/noise.mp3", "\x13\x37 not a sound at all");
    put("sounds/notes.txt", "not looked at");
    // Looked at ahead or not, the same sounds are reported, in the order they are first played.
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "looked at ahead" : "looked at when played");
        m_cache.reset();
        m_missing.clear();
        m_log.errors.clear();
        if (ahead) {
            cache().checkSoundsAhead("sounds");
            EXPECT_TRUE(m_missing.empty());
            // What was seen ahead is what counts, so the first play opens no file.
            std::filesystem::rename(m_root / "sounds", m_root / "moved");
        }
        for (int round = 0; round < 2; ++round) {
            for (const char* good :
                 {"sounds/ok.wav", "sounds/ok.mp3", "sounds/frame.mp3", "sounds/ok.ogg"})
                EXPECT_TRUE(cache().checkSound(good)) << good;
            for (const char* bad : {"sounds/halved.wav", "sounds/noise.mp3", "sounds/gone.wav"})
                EXPECT_FALSE(cache().checkSound(bad)) << bad;
        }
        EXPECT_EQ(m_missing, (std::vector<std::string>{"sounds/halved.wav", "sounds/noise.mp3",
                                                       "sounds/gone.wav"}));
        ASSERT_EQ(m_log.errors.size(), 3u);
        EXPECT_NE(m_log.errors[1].find("not a WAV, MP3 or Ogg sound"), std::string::npos);
        if (ahead) std::filesystem::rename(m_root / "moved", m_root / "sounds");
    }
}

TEST_F(ResourceCacheTest, AFilesStartIsReadAloneAndAsMuchAsThereIs) {
    put("sounds/long.wav", std::string(4096, 'x'));
    put("sounds/short.wav", "RIF");
    const rt::AssetFiles files(m_root.string());
    std::vector<std::uint8_t> bytes;
    // Of the 4096 bytes just 12 come back. The file below with three bytes also succeeds and gives
    // those three, so callers must check the length they received.
    ASSERT_TRUE(files.readStart("sounds/long.wav", 12, bytes));
    EXPECT_EQ(bytes, std::vector<std::uint8_t>(12, 'x'));
    ASSERT_TRUE(files.readStart("sounds/short.wav", 12, bytes));
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{'R', 'I', 'F'}));
    for (const char* refused : {"sounds/gone.wav", "sounds", "../sounds/long.wav"}) {
        // Filled with one byte beforehand, so that the empty result proves the failed read cleared
        // the vector. The refused paths are an absent file, a folder and a path that leaves the
        // root.
        bytes.assign(1, 0);
        EXPECT_FALSE(files.readStart(refused, 12, bytes)) << refused;
        EXPECT_TRUE(bytes.empty()) << refused;
    }
}

// Builds a list whose quads carry nothing but a texture, as that is what makeResident is tested
// on. A null entry stands for a solid quad without a picture.
rt::RenderList drawing(std::initializer_list<const rt::Texture*> textures) {
    rt::RenderList list;
    for (const rt::Texture* t : textures) {
        rt::RenderQuad q;
        q.texture = t;
        list.add(q);
    }
    return list;
}

// Scene A shows a and b; scene B shows b and c. Entering B releases a only; drawing a again
// decodes the same pixels under the same pointer.
TEST_F(ResourceCacheTest, PicturesNoSceneUsesAreReleasedAndDecodedAgainWhenDrawn) {
    putPng("a.png", 4, 2, 10);
    putPng("b.png", 2, 2, 20);
    putPng("c.png", 3, 3, 30);
    std::vector<std::uint64_t> released;
    cache().setReleaseHandler([&](std::uint64_t id) { released.push_back(id); });
    const rt::Texture* a = cache().texture("a.png");
    const rt::Texture* b = cache().texture("b.png");
    const std::vector<std::uint8_t> aPixels = a->image.rgba;
    // Names what the entering scene shows. Both pictures are in use, so nothing goes, and the
    // count is (8 + 4) pixels * 4 bytes = 48.
    cache().releaseUnused({a, b});  // scene A enters
    EXPECT_TRUE(released.empty());
    EXPECT_EQ(cache().decodedBytes(), (4u * 2 + 2 * 2) * 4);

    const rt::Texture* c = cache().texture("c.png");  // scene B is built...
    cache().releaseUnused({b, c});                    // ...and enters
    // Picture a is not in the new list and was last asked for before scene A entered, so it goes.
    // Its texture object stays in place, as sprites may still point to it; just the pixels are
    // freed.
    EXPECT_EQ(released, std::vector<std::uint64_t>{a->id});
    EXPECT_TRUE(a->image.rgba.empty());
    EXPECT_EQ(a->width(), 4);  // sprites keep their size
    EXPECT_EQ(a->height(), 2);
    EXPECT_FALSE(b->image.rgba.empty());
    EXPECT_EQ(cache().decodedBytes(), (2u * 2 + 3 * 3) * 4);
    // The peak was reached while scene B was being built and the three pictures were decoded
    // together: 21 pixels * 4 = 84 bytes. Afterwards 13 pixels, or 52 bytes, are left.
    EXPECT_EQ(cache().peakDecodedBytes(), (4u * 2 + 2 * 2 + 3 * 3) * 4);

    // The null entry must be passed over, and b and c already have their pixels, so a alone is
    // decoded again.
    cache().makeResident(drawing({b, c, nullptr, a}));
    EXPECT_EQ(a->image.rgba, aPixels);
    EXPECT_EQ(cache().texture("a.png"), a);
    EXPECT_EQ(cache().decodedBytes(), (4u * 2 + 2 * 2 + 3 * 3) * 4);
    EXPECT_TRUE(m_log.errors.empty());
}

// Decoding a scene's folder ahead on workers, or the pictures a hint names, changes nothing the
// game or the log sees: the same pixels and sizes, the same errors in the same order, whether a
// picture was asked for before a worker reached it, while one decoded it, or after; pictures of a
// broken folder entry or a hint are reported only when asked for, once, on the asking thread.
TEST_F(ResourceCacheTest, PicturesDecodedAheadAreWhatDecodingOnTheSpotGives) {
    // Each picture has its own size and its own mark in the first pixel, so results handed to the
    // wrong path would be noticed.
    for (int i = 0; i < 12; ++i)
        putPng("scene/p" + std::to_string(i) + ".png", 20 + i, 10 + i,
               static_cast<std::uint8_t>(i));
    put("scene/broken.png", "\x89PNG\r\n\x1a\nnot really");
    put("scene/unasked-broken.png", "nope");
    putPng("other/q.png", 3, 3, 99);
    const std::vector<std::string> asks = {"scene/p3.png",  "scene/p0.png",      "scene/broken.png",
                                           "scene/p11.png", "scene/missing.png", "other/q.png",
                                           "scene/p7.png",  "scene/p3.png"};
    struct Seen {
        std::vector<std::vector<std::uint8_t>> pixels;
        std::vector<int> sizes;
        std::vector<std::string> missing;
        std::vector<std::string> errors;
    };
    // Plays one fixed series of requests on a new cache and records what came back and what was
    // reported. The runs differ in the number of decoding threads alone, so their records can be
    // compared directly.
    auto play = [&](int threads) {
        m_cache.reset();
        m_missing.clear();
        m_log.errors.clear();
        cache().setDecodeThreads(threads);
        const std::thread::id asker = std::this_thread::get_id();
        // Takes the place of the fixture's handler in order to check that reports arrive on the
        // thread that asked, and never from a worker.
        cache().setMissingAssetHandler([&](const std::string& path) {
            EXPECT_EQ(std::this_thread::get_id(), asker) << path;
            m_missing.push_back(path);
        });
        Seen seen;
        for (int round = 0; round < 3; ++round) {
            // What a scene and its successor show, hinted as they enter: some of it never asked.
            cache().decodeAhead({"other", "scene/missing.png", "scene/unasked-broken.png",
                                 "scene/p5.png", "nowhere"});
            for (const std::string& path : asks) {
                const rt::Texture* t = cache().texture(path);
                // Copies the pixels, because the releases further down empty the image behind the
                // pointer.
                seen.pixels.push_back(t->image.rgba);
                // Packs both sides into one number: p3.png is 23 by 13 and gives 23013.
                seen.sizes.push_back(t->width() * 1000 + t->height());
            }
            // A scene change in between: the folder is decoded ahead again for what was released.
            cache().releaseUnused({});
            cache().decodeAhead({"scene"});
            cache().releaseUnused({});
            for (const std::string& path : asks)
                cache().makeResident(drawing({cache().texture(path)}));
        }
        seen.missing = m_missing;
        seen.errors = m_log.errors;
        return seen;
    };
    // The run with no decoding threads is the measure for the others. Comparing complete lists
    // covers the wording and order of errors as well as the pixels.
    const Seen plain = play(0);
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        const Seen ahead = play(threads);
        EXPECT_EQ(ahead.pixels, plain.pixels);
        EXPECT_EQ(ahead.sizes, plain.sizes);
        EXPECT_EQ(ahead.missing, plain.missing);
        EXPECT_EQ(ahead.errors, plain.errors);
    }
    // Checks the baseline itself, so that equal but wrong records cannot pass. The broken picture
    // that was hinted but never asked for must not appear.
    EXPECT_EQ(plain.missing, (std::vector<std::string>{"scene/broken.png", "scene/missing.png"}));
}

// Past the decoded budget a picture is refused before it is decoded: a missing asset with the
// reason, shown as the placeholder, the same ones with workers decoding ahead or not, and the
// pixels held (results decoded ahead included) never pass the budget.
TEST_F(ResourceCacheTest, PicturesPastTheDecodedBudgetAreRefusedAndReported) {
    constexpr std::size_t kPicture = 256 * 256 * 4;
    for (int i = 0; i < 6; ++i) putPng("big/p" + std::to_string(i) + ".png", 256, 256, 1);
    putPng("big/small.png", 8, 8, 2);
    // Three pictures and a half for the cache's share, one and a bit for decoding ahead.
    constexpr std::size_t kBudget = 5 * kPicture - kPicture / 8;
    struct Seen {
        std::vector<std::string> missing;
        std::vector<bool> placeholders;
    };
    auto play = [&](int threads) {
        m_cache.reset();
        m_missing.clear();
        m_log.errors.clear();
        cache().setDecodedBudget(kBudget);
        cache().setDecodeThreads(threads);
        Seen seen;
        for (const char* path : {"big/p0.png", "big/p1.png", "big/p2.png", "big/p3.png",
                                 "big/small.png", "big/p4.png"}) {
            seen.placeholders.push_back(cache().texture(path)->placeholder);
        }
        // Decoded pictures within the budget, and the placeholders of the two refused besides.
        EXPECT_LE(cache().peakDecodedBytes(), kBudget + 2 * 64 * 64 * 4);
        seen.missing = m_missing;
        EXPECT_EQ(m_log.errors.size(), 2u);
        for (const std::string& e : m_log.errors)
            EXPECT_NE(e.find("256 x 256 pixels (0.2 MB decoded) would pass the 0.9 MB of "
                             "pictures the loading profile holds decoded, 0.8 MB of it held"),
                      std::string::npos)
                << e;
        // Two scene changes later nothing is held, and there is room again.
        cache().releaseUnused({});
        cache().releaseUnused({});
        EXPECT_FALSE(cache().texture("big/p5.png")->placeholder);
        return seen;
    };
    const Seen plain = play(0);
    EXPECT_EQ(plain.placeholders, (std::vector<bool>{false, false, false, true, false, true}));
    EXPECT_EQ(plain.missing, (std::vector<std::string>{"big/p3.png", "big/p4.png"}));
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        const Seen ahead = play(threads);
        EXPECT_EQ(ahead.placeholders, plain.placeholders);
        EXPECT_EQ(ahead.missing, plain.missing);
    }
}

// Every loading profile holds a decoded budget with room for what it keeps and a scene besides.
TEST(LoadingProfile, EachHasADecodedBudgetPastWhatItKeeps) {
    for (const char* name : {"smallest", "phone", "desktop"}) {
        SCOPED_TRACE(name);
        rt::LoadingProfile profile;
        ASSERT_TRUE(rt::LoadingProfile::named(name, profile));
        EXPECT_GE(profile.decodedBudgetBytes, profile.keepDecodedBytes + (std::size_t{64} << 20));
    }
}

// With a keep budget, leaving scenes releases only what brings the pixels down to it, the
// picture unused longest first; one still shown is never released, whatever the budget.
TEST_F(ResourceCacheTest, AKeepBudgetReleasesTheLongestUnusedPicturesFirst) {
    putPng("old.png", 4, 4, 10);
    putPng("recent.png", 4, 4, 20);
    putPng("shown.png", 4, 4, 30);
    constexpr std::size_t kPicture = 4u * 4 * 4;
    // Room for two of the three pictures: 2 * 64 = 128 bytes.
    cache().setKeepDecodedBytes(2 * kPicture);
    std::vector<std::uint64_t> released;
    cache().setReleaseHandler([&](std::uint64_t id) { released.push_back(id); });
    const rt::Texture* old = cache().texture("old.png");
    cache().releaseUnused({old});  // the first scene shows old
    const rt::Texture* recent = cache().texture("recent.png");
    cache().releaseUnused({recent});  // the second shows recent
    const rt::Texture* shown = cache().texture("shown.png");
    // Three pictures make 192 bytes, one too many for the budget. Of the two not shown, old was
    // used longest ago; once it is gone the total is exactly 128, and recent may stay.
    cache().releaseUnused({shown});  // the third: one of the two left must go, the older
    EXPECT_EQ(released, std::vector<std::uint64_t>{old->id});
    EXPECT_TRUE(old->image.rgba.empty());
    EXPECT_FALSE(recent->image.rgba.empty());
    EXPECT_EQ(cache().decodedBytes(), 2 * kPicture);

    // A budget of zero leaves no room for unused pictures, so recent goes now. The picture being
    // shown stays even though its 64 bytes exceed the budget.
    cache().setKeepDecodedBytes(0);
    cache().releaseUnused({shown});
    EXPECT_TRUE(recent->image.rgba.empty());
    EXPECT_FALSE(shown->image.rgba.empty());
    EXPECT_EQ(cache().decodedBytes(), kPicture);
}

// Asked for since the last scene entered (the successor a scene holds, an atlas a scene loads
// before making its sprites), pinned (font pages), built in code or a placeholder: all kept.
TEST_F(ResourceCacheTest, RecentFontAndBuiltInPicturesAreKept) {
    putPng("held.png", 2, 2, 1);
    putPng("fonts/digits.png", 16, 16, 0);
    put("fonts/digits.fnt",
        "common lineHeight=20 base=16 scaleW=16 scaleH=16 pages=1\n"
        "page id=0 file=\"digits.png\"\n");
    const rt::BitmapFont* font = cache().font("fonts/digits.fnt");
    const rt::Texture* missing = cache().texture("missing.png");
    const rt::Texture* white = cache().solidWhite();
    cache().releaseUnused({});
    // Asked for after a scene entered, so the next release spares it although no list names it.
    // The release after that finds no newer request and frees it.
    const rt::Texture* held = cache().texture("held.png");
    cache().releaseUnused({});
    EXPECT_FALSE(held->image.rgba.empty());
    cache().releaseUnused({});
    EXPECT_TRUE(held->image.rgba.empty());
    // The font page, the placeholder and the built-in white have been through three releases
    // without being listed in one of them, and must still have their pixels.
    for (const rt::Texture* kept : {font->page(0), missing, white})
        EXPECT_FALSE(kept->image.rgba.empty()) << kept->path;
}

// A file that vanished while its picture was released still draws, at its size, and is reported.
TEST_F(ResourceCacheTest, APictureThatCannotBeReadAgainBecomesAPlainPictureOfItsSize) {
    putPng("gone.png", 3, 5, 10);
    const rt::Texture* gone = cache().texture("gone.png");
    // The first call still counts the picture as recently asked for; the second one frees its
    // pixels. The file is removed after that, so drawing it again has nothing to read.
    cache().releaseUnused({});
    cache().releaseUnused({});
    std::filesystem::remove(m_root / "gone.png");
    cache().makeResident(drawing({gone}));
    // Filled in at the old size, 3 * 5 * 4 = 60 bytes, so that the renderer finds as many bytes as
    // the width and height promise.
    EXPECT_EQ(gone->image.rgba.size(), 3u * 5 * 4);
    EXPECT_EQ(gone->width(), 3);
    EXPECT_EQ(m_missing, std::vector<std::string>{"gone.png"});
    ASSERT_EQ(m_log.errors.size(), 1u);
    EXPECT_NE(m_log.errors[0].find("gone.png"), std::string::npos);
}

TEST(AssetFiles, RefusesPathsThatLeaveTheRoot) {
    // Refusal goes by the form of the path, without looking at the disk. Even a/.. is refused,
    // though it would lead back to the root itself, and so are backslashes and drive letters.
    for (const char* bad :
         {"", "/etc/passwd", "../x.png", "a/../../x.png", "a/..", "..\\x.png", "C:/x.png"}) {
        EXPECT_FALSE(rt::AssetFiles::isSafePath(bad)) << bad;
    }
    // Two dots count as a step upwards just when they are a whole path part, so names such as ..b
    // and c..d are accepted.
    for (const char* good : {"a.png", "dir with space/b c.png", "a/..b/c..d.png", "./a.png"}) {
        EXPECT_TRUE(rt::AssetFiles::isSafePath(good)) << good;
    }
    EXPECT_EQ(rt::AssetFiles::directoryOf("a/b/c.plist"), "a/b");
    EXPECT_EQ(rt::AssetFiles::directoryOf("c.plist"), "");
    // Joining adds a slash only where one is needed: none after an empty folder, which would make
    // the path absolute, and no second one after a/.
    EXPECT_EQ(rt::AssetFiles::join("", "c.png"), "c.png");
    EXPECT_EQ(rt::AssetFiles::join("a/b", "c.png"), "a/b/c.png");
    EXPECT_EQ(rt::AssetFiles::join("a/", "c.png"), "a/c.png");
    // Starts with one byte in it, so that the check for emptiness shows that a refused read clears
    // what was there.
    std::vector<std::uint8_t> bytes{1};
    EXPECT_FALSE(rt::AssetFiles(".").read("../etc/passwd", bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(rt::AssetFiles("/").read(".", bytes));  // a folder is not a file
}

}  // namespace
