/*
 * Feeds small hand-written property lists to parseAtlas and checks the frame records that come
 * out. A test has parse wrap and read the body, passes the resulting value to parseAtlas and picks
 * frames by name with frameNamed. The same kind of record is expected whichever format the
 * metadata gives, though the keys differ from one format to the next. The later tests turn to
 * damaged input: oversized numbers are clamped, while broken structure fails with an error that
 * names the culprit.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "runtime/resources/AtlasData.h"

namespace {

// Adds the plist envelope, so that tests write only the root value. A syntax error is reported
// through EXPECT, which unlike ASSERT may stand in a function that returns a value; the root is
// then returned all the same.
rt::PlistValue parse(const std::string& body) {
    rt::PlistValue root;
    std::string error;
    EXPECT_TRUE(rt::parsePlist("<?xml version=\"1.0\"?><plist version=\"1.0\">" + body + "</plist>",
                               root, error))
        << error;
    return root;
}

// Searches by name, so the tests do not depend on the order of the frames. The result points into
// atlas.frames and holds only until that vector changes; null means that there is no such frame.
const rt::AtlasFrameData* frameNamed(const rt::AtlasData& atlas, const std::string& name) {
    auto it = std::find_if(atlas.frames.begin(), atlas.frames.end(),
                           [&](const rt::AtlasFrameData& f) { return f.name == name; });
    return it == atlas.frames.end() ? nullptr : &*it;
}

TEST(Atlas, ReadsFormatTwoWithARotatedFrame) {
    rt::PlistValue root = parse(R"(<dict>
      <key>frames</key><dict>
        <key>t1.png</key><dict>
          <key>frame</key><string>{{2,3},{40,20}}</string>
          <key>offset</key><string>{1,-2}</string>
          <key>rotated</key><true/>
          <key>sourceColorRect</key><string>{{6,4},{40,20}}</string>
          <key>sourceSize</key><string>{50,24}</string>
        </dict>
        <key>t2.png</key><dict>
          <key>frame</key><string>{{50,0},{10,10}}</string>
          <key>offset</key><string>{0,0}</string>
          <key>rotated</key><false/>
          <key>sourceSize</key><string>{10,10}</string>
        </dict>
      </dict>
      <key>metadata</key><dict>
        <key>format</key><integer>2</integer>
        <key>textureFileName</key><string>sheet name.png</string>
        <key>size</key><string>{128,64}</string>
      </dict>
    </dict>)");
    rt::AtlasData atlas;
    std::string error;
    ASSERT_TRUE(rt::parseAtlas(root, atlas, error)) << error;
    EXPECT_EQ(atlas.textureFile, "sheet name.png");
    ASSERT_EQ(atlas.frames.size(), 2u);
    const rt::AtlasFrameData* t1 = frameNamed(atlas, "t1.png");
    ASSERT_NE(t1, nullptr);
    // The size stays 40 by 20 as written, although the frame is rotated: width and height are not
    // swapped on reading.
    EXPECT_EQ(t1->rect, rt::Rect(2, 3, 40, 20));
    EXPECT_TRUE(t1->rotated);
    EXPECT_EQ(t1->offset, rt::Vec2(1, -2));
    EXPECT_EQ(t1->sourceSize, rt::Size(50, 24));
    EXPECT_FALSE(frameNamed(atlas, "t2.png")->rotated);
}

TEST(Atlas, ReadsFormatThreeWithAliases) {
    rt::PlistValue root = parse(R"(<dict>
      <key>frames</key><dict>
        <key>walk1.png</key><dict>
          <key>textureRect</key><string>{{10,20},{30,40}}</string>
          <key>spriteOffset</key><string>{-1.5,2}</string>
          <key>spriteSize</key><string>{30,40}</string>
          <key>spriteSourceSize</key><string>{34,44}</string>
          <key>textureRotated</key><true/>
          <key>aliases</key><array><string>stand.png</string></array>
        </dict>
      </dict>
      <key>metadata</key><dict>
        <key>format</key><integer>3</integer>
        <key>textureFileName</key><string>walk.pvr.ccz</string>
        <key>realTextureFileName</key><string>walk.png</string>
      </dict>
    </dict>)");
    rt::AtlasData atlas;
    std::string error;
    ASSERT_TRUE(rt::parseAtlas(root, atlas, error)) << error;
    // With both names given, realTextureFileName wins over textureFileName.
    EXPECT_EQ(atlas.textureFile, "walk.png");
    // An alias becomes a frame of its own with the same data, so both names must yield equal
    // records.
    for (const char* name : {"walk1.png", "stand.png"}) {
        SCOPED_TRACE(name);
        const rt::AtlasFrameData* f = frameNamed(atlas, name);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->rect, rt::Rect(10, 20, 30, 40));
        EXPECT_TRUE(f->rotated);
        EXPECT_EQ(f->offset, rt::Vec2(-1.5f, 2));
        EXPECT_EQ(f->sourceSize, rt::Size(34, 44));
    }
}

// Numbers come here as separate integer or real entries instead of strings in braces. Frame b
// leaves out its offsets and original size, and the metadata has no texture name, so that the
// defaults show.
TEST(Atlas, ReadsFormatZeroAndDefaultsTheUntrimmedSize) {
    rt::PlistValue root = parse(R"(<dict>
      <key>frames</key><dict>
        <key>a.png</key><dict>
          <key>x</key><integer>4</integer><key>y</key><integer>5</integer>
          <key>width</key><real>16</real><key>height</key><integer>8</integer>
          <key>offsetX</key><real>0.5</real><key>offsetY</key><integer>-1</integer>
          <key>originalWidth</key><integer>-20</integer><key>originalHeight</key><integer>10</integer>
        </dict>
        <key>b.png</key><dict>
          <key>x</key><integer>0</integer><key>y</key><integer>0</integer>
          <key>width</key><integer>3</integer><key>height</key><integer>2</integer>
        </dict>
      </dict>
      <key>metadata</key><dict><key>format</key><integer>0</integer></dict>
    </dict>)");
    rt::AtlasData atlas;
    std::string error;
    ASSERT_TRUE(rt::parseAtlas(root, atlas, error)) << error;
    EXPECT_TRUE(atlas.textureFile.empty());
    const rt::AtlasFrameData* a = frameNamed(atlas, "a.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->rect, rt::Rect(4, 5, 16, 8));
    EXPECT_EQ(a->offset, rt::Vec2(0.5f, -1));
    // The sign of the original width is dropped: -20 is read as 20.
    EXPECT_EQ(a->sourceSize, rt::Size(20, 10));
    // Without an original size the frame counts as untrimmed and takes its own 3 by 2.
    EXPECT_EQ(frameNamed(atlas, "b.png")->sourceSize, rt::Size(3, 2));
}

// A double in the file can exceed the float range, which ends near 3.4e38, so 1e300 is cut to 1e7
// with its sign kept. NaN has no nearest value in a range and is refused instead.
TEST(Atlas, HugeNumbersInFramesAreClampedAndNaNRectanglesRefused) {
    const std::string meta2 =
        "<key>metadata</key><dict><key>format</key><integer>2</integer></dict>";
    rt::AtlasData atlas;
    std::string error;
    ASSERT_TRUE(rt::parseAtlas(
        parse("<dict><key>frames</key><dict><key>a.png</key><dict><key>frame</key>"
              "<string>{{1e300,2},{4,5}}</string><key>offset</key><string>{-1e300,0}</string>"
              "</dict></dict>" +
              meta2 + "</dict>"),
        atlas, error))
        << error;
    const rt::AtlasFrameData* a = frameNamed(atlas, "a.png");
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->rect.origin.x, 1e7f);
    EXPECT_FLOAT_EQ(a->offset.x, -1e7f);

    // The oldest format keeps numbers as numbers.
    ASSERT_TRUE(
        rt::parseAtlas(parse("<dict><key>frames</key><dict><key>c.png</key><dict>"
                             "<key>x</key><real>1e300</real><key>y</key><real>0</real>"
                             "<key>width</key><real>1</real><key>height</key><real>1</real>"
                             "<key>originalWidth</key><real>-1e300</real></dict></dict></dict>"),
                       atlas, error))
        << error;
    // This list has no metadata at all and is still read by its x, y, width and height keys. It
    // went into the same atlas as before, so the earlier pointer is not used again.
    const rt::AtlasFrameData* c = frameNamed(atlas, "c.png");
    ASSERT_NE(c, nullptr);
    EXPECT_FLOAT_EQ(c->rect.origin.x, 1e7f);
    // -1e300 loses its sign as well as being clamped.
    EXPECT_FLOAT_EQ(c->sourceSize.width, 1e7f);

    EXPECT_FALSE(
        rt::parseAtlas(parse("<dict><key>frames</key><dict><key>b.png</key><dict><key>frame</key>"
                             "<string>{{nan,2},{4,5}}</string></dict></dict>" +
                             meta2 + "</dict>"),
                       atlas, error));
    EXPECT_NE(error.find("b.png"), std::string::npos) << error;
}

TEST(Atlas, RejectsBrokenAtlasesNamingTheProblem) {
    // Each body comes with a fragment that the error must contain. The bodies are well-formed
    // plists, so the refusal has to come from parseAtlas. Where the format is at fault the frames
    // are empty, leaving nothing else to complain about. 2.5 must not be cut down to 2, which is a
    // supported format.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"<array/>", "dict"},
        {"<dict><key>metadata</key><dict/></dict>", "frames"},
        {"<dict><key>frames</key><dict/><key>metadata</key><dict><key>format</key><integer>7</"
         "integer></dict></dict>",
         "format 7"},
        {"<dict><key>frames</key><dict><key>f.png</key><dict><key>frame</key><string>{{1,2},{3}}</"
         "string></dict>"
         "</dict><key>metadata</key><dict><key>format</key><integer>2</integer></dict></dict>",
         "f.png"},
        {"<dict><key>frames</key><dict><key>g.png</key><dict><key>x</key><integer>1</integer></"
         "dict></dict></dict>",
         "g.png"},
        {"<dict><key>frames</key><dict><key>h.png</key><string>nope</string></dict></dict>",
         "h.png"},
        // Damaged format numbers are refused before they become integers.
        {"<dict><key>frames</key><dict/><key>metadata</key><dict><key>format</key><real>nan</"
         "real></dict></dict>",
         "format nan"},
        {"<dict><key>frames</key><dict/><key>metadata</key><dict><key>format</key><real>1e300</"
         "real></dict></dict>",
         "format 1e+300"},
        {"<dict><key>frames</key><dict/><key>metadata</key><dict><key>format</key><real>-inf</"
         "real></dict></dict>",
         "format -inf"},
        {"<dict><key>frames</key><dict/><key>metadata</key><dict><key>format</key><real>2.5</"
         "real></dict></dict>",
         "format 2.5"},
    };
    for (const auto& [body, mention] : cases) {
        SCOPED_TRACE(body);
        // Fresh for each case, so that a message left by an earlier one cannot satisfy the check.
        rt::AtlasData atlas;
        std::string error;
        EXPECT_FALSE(rt::parseAtlas(parse(body), atlas, error));
        EXPECT_NE(error.find(mention), std::string::npos) << error;
    }
}

}  // namespace
