#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "TestDirector.h"
#include "runtime/render/KeptPart.h"
#include "runtime/render/Rasterizer.h"
#include "runtime/scene/Sprite.h"

namespace {

using namespace rt;

// A 14 x 11 picture showing a 6 x 5 patch of varied, partly transparent colours at (5, 3), and
// the same picture as the asset tool trims it: the patch and two transparent pixels round it.
constexpr int kWholeW = 14, kWholeH = 11, kPatchX = 5, kPatchY = 3, kPatchW = 6, kPatchH = 5;
constexpr int kMargin = 2;

Texture wholePicture() {
    Texture t;
    t.id = 1;
    t.image.width = kWholeW;
    t.image.height = kWholeH;
    t.image.rgba.assign(kWholeW * kWholeH * 4, 0);
    for (int y = 0; y < kPatchH; ++y) {
        for (int x = 0; x < kPatchW; ++x) {
            std::uint8_t* p = t.image.pixel(kPatchX + x, kPatchY + y);
            p[0] = static_cast<std::uint8_t>(40 * x + 10);
            p[1] = static_cast<std::uint8_t>(50 * y);
            p[2] = static_cast<std::uint8_t>(200 - 30 * x);
            p[3] = static_cast<std::uint8_t>(x == 0 || y == kPatchH - 1 ? 128 : 255);
        }
    }
    return t;
}

Texture trimmedPicture(const Texture& whole) {
    Texture t;
    t.id = 2;
    const int x0 = kPatchX - kMargin, y0 = kPatchY - kMargin;
    t.image.width = kPatchW + 2 * kMargin;
    t.image.height = kPatchH + 2 * kMargin;
    t.image.offsetX = x0;
    t.image.offsetY = y0;
    t.image.sourceWidth = kWholeW;
    t.image.sourceHeight = kWholeH;
    for (int y = 0; y < t.image.height; ++y) {
        const std::uint8_t* row = whole.image.pixel(x0, y0 + y);
        t.image.rgba.insert(t.image.rgba.end(), row, row + t.image.width * 4);
    }
    return t;
}

struct Pose {
    const char* name;
    Vec2 at;
    float scale, rotation;
    Vec2 anchor;
    bool flipX, flipY;
};

class TrimmedSprite : public ::testing::Test {
protected:
    Texture whole = wholePicture();
    Texture trimmed = trimmedPicture(whole);

    // The pixels of one sprite of `texture` in `pose`, drawn into a 64 x 64 frame.
    Image drawn(const Texture& texture, const Pose& pose, Sprite** made = nullptr) {
        rttest::TestDirector td;
        Scene* scene = td.runEmpty();
        Sprite* s = scene->addChild(Sprite::createWithTexture(&texture));
        s->setPosition(pose.at);
        s->setScale(pose.scale);
        s->setRotation(pose.rotation);
        s->setAnchorPoint(pose.anchor);
        s->setFlippedX(pose.flipX);
        s->setFlippedY(pose.flipY);
        td.frames(1);
        if (made != nullptr) *made = s;
        boxes.push_back(s->boundingBox());
        Image frame;
        frame.width = frame.height = 64;
        Rasterizer().draw(td.director.renderList(), frame, {64, 64});
        return frame;
    }
    std::vector<Rect> boxes;
};

TEST_F(TrimmedSprite, KeepsTheWholeSizeAndDrawsTheSamePixels) {
    const Pose poses[] = {
        {"placed plainly", {20, 30}, 1, 0, {0.5f, 0.5f}, false, false},
        {"anchored at a corner", {3, 4}, 1, 0, {0, 0}, false, false},
        {"enlarged", {32, 32}, 3, 0, {0.5f, 0.5f}, false, false},
        {"halved off the pixel grid", {17.3f, 21.6f}, 0.5f, 0, {0.5f, 0.5f}, false, false},
        {"flipped both ways", {30, 30}, 2, 0, {0.25f, 0.75f}, true, true},
        {"turned", {32, 32}, 2.5f, 30, {0.5f, 0.5f}, false, false},
        {"turned a quarter, enlarged off the grid",
         {31.7f, 30.2f},
         3.3f,
         90,
         {0.4f, 0.6f},
         true,
         false},
        {"mostly off the frame", {-2, 60}, 4, 0, {0.5f, 0.5f}, false, false},
    };
    for (const Pose& pose : poses) {
        SCOPED_TRACE(pose.name);
        boxes.clear();
        const Image expected = drawn(whole, pose);
        const Image actual = drawn(trimmed, pose);
        EXPECT_EQ(boxes[0].origin.x, boxes[1].origin.x);
        EXPECT_EQ(boxes[0].origin.y, boxes[1].origin.y);
        EXPECT_EQ(boxes[0].size.width, boxes[1].size.width);
        EXPECT_EQ(boxes[0].size.height, boxes[1].size.height);
        // Byte for byte: the trimmed picture is sampled at the very positions the whole one is.
        int differing = 0;
        for (std::size_t i = 0; i < expected.rgba.size(); ++i)
            differing += expected.rgba[i] != actual.rgba[i];
        EXPECT_EQ(differing, 0);
        EXPECT_NE(expected.rgba, Image{}.rgba);
    }
}

TEST_F(TrimmedSprite, GpuRenderersDrawOnlyTheKeptPixelsWhereTheWholePictureHasThem) {
    for (const bool flip : {false, true}) {
        SCOPED_TRACE(flip ? "flipped" : "plain");
        rttest::TestDirector td;
        Scene* scene = td.runEmpty();
        Sprite* s = scene->addChild(Sprite::createWithTexture(&trimmed));
        s->setAnchorPoint({0, 0});
        s->setPosition({10, 20});
        s->setScale(2);
        s->setFlippedX(flip);
        td.frames(1);
        const RenderQuad& q = td.director.renderList().quads().back();
        RenderQuad kept;
        ASSERT_TRUE(keptPart(q, kept));
        // The kept pixels are x 3 to 13 and y 1 to 10 of the 14 x 11 whole (y down), so on
        // screen x from 10 + 2 * 3 (or, flipped, 10 + 2 * 1) and y from 20 + 2 * 1.
        const float left = flip ? 12 : 16;
        EXPECT_FLOAT_EQ(kept.pos[0].x, left);
        EXPECT_FLOAT_EQ(kept.pos[1].x, left + 2 * 10);
        EXPECT_FLOAT_EQ(kept.pos[0].y, 22);
        EXPECT_FLOAT_EQ(kept.pos[3].y, 22 + 2 * 9);
        // ... showing the stored pixels from edge to edge, the right way round.
        EXPECT_NEAR(kept.uv[0].x, flip ? 1 : 0, 1e-6);
        EXPECT_NEAR(kept.uv[1].x, flip ? 0 : 1, 1e-6);
        EXPECT_NEAR(kept.uv[0].y, 1, 1e-6);
        EXPECT_NEAR(kept.uv[3].y, 0, 1e-6);
        // Never a hair outside, which some renderers refuse outright.
        for (const Vec2& uv : kept.uv) {
            EXPECT_TRUE(uv.x >= 0 && uv.x <= 1 && uv.y >= 0 && uv.y <= 1) << uv.x << "," << uv.y;
        }
    }
    // A part of the whole picture that holds none of the kept pixels draws nothing, and a whole
    // picture's quad is left as it is.
    rttest::TestDirector td;
    Scene* scene = td.runEmpty();
    scene->addChild(Sprite::createWithTexture(&trimmed))->setTextureRect(Rect(0, 0, 3, 11));
    scene->addChild(Sprite::createWithTexture(&whole))->setPosition({20, 20});
    td.frames(1);
    const std::span<const RenderQuad> quads = td.director.renderList().quads();
    ASSERT_GE(quads.size(), 2u);
    RenderQuad kept;
    EXPECT_FALSE(keptPart(quads[quads.size() - 2], kept));
    const RenderQuad& q = quads.back();
    ASSERT_TRUE(keptPart(q, kept));
    EXPECT_EQ(std::memcmp(kept.pos, q.pos, sizeof q.pos), 0);
    EXPECT_EQ(std::memcmp(kept.uv, q.uv, sizeof q.uv), 0);
}

TEST_F(TrimmedSprite, HitTestsAndTextureRectsUseTheWholePicture) {
    const Pose pose{"", {20, 30}, 2, 0, {0.5f, 0.5f}, false, false};
    Sprite* wholeSprite = nullptr;
    drawn(whole, pose, &wholeSprite);
    rttest::TestDirector td;
    Scene* scene = td.runEmpty();
    Sprite* s = scene->addChild(Sprite::createWithTexture(&trimmed));
    EXPECT_EQ(s->contentSize().width, kWholeW);
    EXPECT_EQ(s->contentSize().height, kWholeH);
    s->setPosition(pose.at);
    s->setScale(pose.scale);
    // A transparent corner far from the kept pixels is still inside the picture's box.
    for (Vec2 p : {Vec2{7.5f, 19.5f}, Vec2{33, 41}, Vec2{34, 41}, Vec2{20, 30}})
        EXPECT_EQ(s->boundingBox().containsPoint(p), boxes[0].containsPoint(p))
            << p.x << "," << p.y;

    // A rectangle of the whole picture (the patch's right half and the transparency beside
    // it) draws as that rectangle of the whole picture does.
    for (Texture* t : {&whole, &trimmed}) {
        Sprite* part = scene->addChild(Sprite::createWithTexture(t));
        part->setTextureRect(Rect(8, 2, 6, 7));
        EXPECT_EQ(part->contentSize().width, 6);
        EXPECT_EQ(part->contentSize().height, 7);
        part->setPosition({30, 30});
        part->setScale(3);
    }
    s->setVisible(false);
    td.frames(1);
    const std::span<const RenderQuad> quads = td.director.renderList().quads();
    ASSERT_GE(quads.size(), 2u);
    auto alone = [&](std::size_t i) {
        RenderList list;
        list.clearColor = {0, 0, 0, 0};
        list.add(quads[i]);
        Image frame;
        frame.width = frame.height = 64;
        Rasterizer().draw(list, frame, {64, 64});
        return frame.rgba;
    };
    EXPECT_EQ(alone(quads.size() - 2), alone(quads.size() - 1));
}

}  // namespace
