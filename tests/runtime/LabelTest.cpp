#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "TestDirector.h"
#include "runtime/render/PngWriter.h"
#include "runtime/scene/Label.h"

using namespace rt;

namespace {

// A two-letter font written for the test: A and B on a 32 x 16 page, with a kerning pair.
std::string writeTinyFont() {
    // One folder per process and test: suites of several builds, and the tests of this file, run
    // side by side.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("orvantide-label-test-" + std::to_string(::getpid()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir / "fonts");
    std::ofstream(dir / "fonts/tiny.fnt")
        << "info face=\"Tiny\" size=16\n"
           "common lineHeight=20 base=16 scaleW=32 scaleH=16 pages=1\n"
           "page id=0 file=\"tiny.png\"\n"
           "chars count=2\n"
           "char id=65 x=0 y=0 width=10 height=12 xoffset=1 yoffset=2 xadvance=12 page=0\n"
           "char id=66 x=10 y=2 width=8 height=12 xoffset=0 yoffset=4 xadvance=9 page=0\n"
           "kernings count=1\n"
           "kerning first=65 second=66 amount=-2\n";
    Image page;
    page.width = 32;
    page.height = 16;
    page.rgba.assign(32 * 16 * 4, 255);
    writePngFile(page, (dir / "fonts/tiny.png").string());
    return dir.string();
}

}  // namespace

TEST(Label, LaysTextOutWithTheFontsOffsetsAdvancesAndKerning) {
    rttest::TestDirector td(writeTinyFont());
    Scene* scene = td.runEmpty();
    auto* label = scene->addChild(Label::createWithBMFont("fonts/tiny.fnt", "AB"));
    EXPECT_EQ(td.log.count(LogLevel::Error), 0);
    // Width: 12 for A, -2 kerning, 9 for B; height: one line.
    EXPECT_EQ(label->contentSize(), Size(19, 20));
    label->setAnchorPoint({0, 0});
    label->setPosition(100, 100);
    td.director.render();
    const auto& quads = td.director.renderList().quads();
    ASSERT_EQ(quads.size(), 2u);
    // A: pen 0 + xoffset 1, top at the line's top (120) less yoffset 2.
    EXPECT_EQ(quads[0].pos[0], Vec2(101, 106));
    EXPECT_EQ(quads[0].pos[2], Vec2(111, 118));
    // B: pen 12 - 2, top 120 - 4.
    EXPECT_EQ(quads[1].pos[0], Vec2(110, 104));
    EXPECT_EQ(quads[1].pos[2], Vec2(118, 116));
    // Texture coordinates of B's cell, v = 0 at the page's top row.
    EXPECT_FLOAT_EQ(quads[1].uv[0].x, 10 / 32.0f);
    EXPECT_FLOAT_EQ(quads[1].uv[0].y, 14 / 16.0f);
    EXPECT_FLOAT_EQ(quads[1].uv[2].x, 18 / 32.0f);
    EXPECT_FLOAT_EQ(quads[1].uv[2].y, 2 / 16.0f);

    // Unknown characters are skipped; a new line goes below and grows the box.
    label->setString("A?\nBA");
    EXPECT_EQ(label->contentSize(), Size(21, 40));
    label->setString("");
    EXPECT_EQ(label->contentSize(), Size(0, 20));
    td.director.render();
    EXPECT_EQ(td.director.renderList().size(), 0u);
}

TEST(Label, AMissingFontDrawsNothingAndSaysSo) {
    rttest::TestDirector td;
    Scene* scene = td.runEmpty();
    auto* label = scene->addChild(Label::createWithBMFont("fonts/none.fnt", "AB"));
    EXPECT_TRUE(td.log.contains("fonts/none.fnt"));
    td.director.render();
    EXPECT_EQ(td.director.renderList().size(), 0u);
    label->setString("ABC");
    EXPECT_EQ(label->string(), "ABC");
}

// A seconds clock: anchored at its left edge and middle height, it stays put as its text shrinks.
TEST(Label, AnAnchoredLabelKeepsItsLeftEdgeWhenItsStringChanges) {
    rttest::TestDirector td(writeTinyFont());
    Scene* scene = td.runEmpty();
    auto* label = scene->addChild(Label::createWithBMFont("fonts/tiny.fnt", "ABBA"));
    label->setAnchorPoint({0, 0.5f});
    label->setScale(1.5f);
    label->setPosition(430, 810);
    for (const char* text : {"ABBA", "AB", "B"}) {
        SCOPED_TRACE(text);
        label->setString(text);
        const Rect box = label->boundingBox();
        EXPECT_FLOAT_EQ(box.origin.x, 430);
        EXPECT_FLOAT_EQ(box.origin.y + box.size.height / 2, 810);
        EXPECT_FLOAT_EQ(box.size.height, 30);
        td.director.render();
        const auto& quads = td.director.renderList().quads();
        ASSERT_FALSE(quads.empty());
        EXPECT_GE(quads.front().pos[0].x, 430);
        EXPECT_LE(quads.back().pos[2].x, box.origin.x + box.size.width);
    }
}
