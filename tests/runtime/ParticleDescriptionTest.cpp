/*
 * Particle descriptions are fed in as property-list text built in memory, and the tests check
 * which values come out, which fall back to defaults and which are refused. A test hands a run of
 * keys to parse, which wraps them into a whole document, and passes the resulting tree to
 * rt::parseParticleDescription. For embedded pictures, gzip and base64 build the text that the
 * parser has to undo, in that order. A refused description comes back as false with a reason,
 * while a damaged picture leaves the parse successful and is reported in the description itself.
 * The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>

#include "runtime/resources/ParticleDescription.h"
#include "runtime/resources/PngCodec.h"

namespace {

// Compresses the whole input with a single deflate call, which works only because the output
// buffer is sized for the worst case beforehand.
std::vector<std::uint8_t> gzip(const std::vector<std::uint8_t>& in) {
    z_stream s;
    // Zeroed allocator fields make zlib use its own allocation functions; deflateInit2 reads them,
    // so this has to come first.
    std::memset(&s, 0, sizeof(s));
    // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own
    // zlib wrapper.
    EXPECT_EQ(deflateInit2(&s, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound depends on the settings made by deflateInit2, so the buffer can be sized only
    // after it.
    std::vector<std::uint8_t> out(deflateBound(&s, static_cast<uLong>(in.size())) + 32);
    // zlib declares its input pointer non-const but only reads through it.
    s.next_in = const_cast<Bytef*>(in.data());
    s.avail_in = static_cast<uInt>(in.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    // Z_STREAM_END means all input was consumed and the trailer written; Z_OK here would mean that
    // the output ran out of room.
    EXPECT_EQ(deflate(&s, Z_FINISH), Z_STREAM_END);
    // Cuts off the unused end of the buffer, so no stray zero bytes follow the gzip trailer.
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// Packs three bytes into 24 bits and writes them as four 6-bit characters, padding a short last
// group with '='. The bytes 1 to 8 give "AQIDBAUGBwg=": two full groups, then two bytes and one
// '='. Empty input gives an empty string.
std::string base64(const std::vector<std::uint8_t>& bytes) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t v = static_cast<std::uint32_t>(bytes[i]) << 16;
        // Bytes missing from the last group stay zero in v, so the character that straddles the
        // end of the data gets zero low bits.
        if (i + 1 < bytes.size()) v |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) v |= bytes[i + 2];
        out += table[(v >> 18) & 63];
        out += table[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? table[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? table[v & 63] : '=';
        // The newline counts towards the size, hence 77: breaks come when the size reaches 76,
        // then 153, and so on. One full line holds 57 input bytes, and text that ends exactly on a
        // full line still gets a trailing newline.
        if (out.size() % 77 == 76) out += '\n';  // editors wrap the text
    }
    return out;
}

// Puts the keys inside one root dictionary. The body goes in unescaped, so callers write the
// markup themselves. The check is an EXPECT because gtest's ASSERT macros cannot be used in a
// function that returns a value; after a failed parse the test goes on with whatever root holds.
rt::PlistValue parse(const std::string& body) {
    rt::PlistValue root;
    std::string error;
    EXPECT_TRUE(
        rt::parsePlist("<plist version=\"1.0\"><dict>" + body + "</dict></plist>", root, error))
        << error;
    return root;
}

// One description with both number tags, a boolean, strings and a key the parser does not know.
// Names differ in style between keys and fields, as in sourcePositionVariancey and
// sourcePositionVarianceY, so a mistyped key in the parser shows up as a wrong value here.
TEST(ParticleDescription, ReadsEveryKeyAndMixesIntegersAndReals) {
    rt::PlistValue root = parse(R"(
        <key>emitterType</key><real>1</real>
        <key>maxParticles</key><integer>250</integer>
        <key>duration</key><real>-1</real>
        <key>particleLifespan</key><real>2</real><key>particleLifespanVariance</key><real>0.5</real>
        <key>angle</key><integer>90</integer><key>angleVariance</key><real>15</real>
        <key>sourcePositionx</key><real>320</real><key>sourcePositiony</key><real>100</real>
        <key>sourcePositionVariancex</key><real>5</real><key>sourcePositionVariancey</key><real>6</real>
        <key>gravityx</key><real>1</real><key>gravityy</key><real>-98</real>
        <key>speed</key><real>60</real><key>speedVariance</key><real>7</real>
        <key>radialAcceleration</key><real>2</real><key>radialAccelVariance</key><real>3</real>
        <key>tangentialAcceleration</key><real>4</real><key>tangentialAccelVariance</key><real>5</real>
        <key>rotationIsDir</key><true/>
        <key>maxRadius</key><real>100</real><key>maxRadiusVariance</key><real>10</real>
        <key>minRadius</key><real>1</real><key>minRadiusVariance</key><real>2</real>
        <key>rotatePerSecond</key><real>45</real><key>rotatePerSecondVariance</key><real>9</real>
        <key>startParticleSize</key><real>32</real><key>startParticleSizeVariance</key><real>4</real>
        <key>finishParticleSize</key><real>-1</real><key>finishParticleSizeVariance</key><real>1</real>
        <key>rotationStart</key><real>10</real><key>rotationStartVariance</key><real>11</real>
        <key>rotationEnd</key><real>12</real><key>rotationEndVariance</key><real>13</real>
        <key>startColorRed</key><real>1</real><key>startColorGreen</key><real>0.5</real>
        <key>startColorBlue</key><real>0.25</real><key>startColorAlpha</key><real>0.75</real>
        <key>startColorVarianceRed</key><real>0.1</real><key>startColorVarianceAlpha</key><real>0.2</real>
        <key>finishColorRed</key><integer>0</integer><key>finishColorAlpha</key><real>0</real>
        <key>finishColorVarianceBlue</key><real>0.3</real>
        <key>blendFuncSource</key><integer>770</integer><key>blendFuncDestination</key><integer>1</integer>
        <key>textureFileName</key><string>fire spark.png</string>
        <key>someEditorKey</key><string>ignored</string>)");
    rt::ParticleDescription d;
    std::string error;
    // The unknown someEditorKey must not make this fail. ASSERT stops the test here, since the
    // field checks below mean nothing after a failed parse.
    ASSERT_TRUE(rt::parseParticleDescription(root, d, error)) << error;
    // The type arrives as the real number 1 and has to end up as an enumerator.
    EXPECT_EQ(d.emitterType, rt::ParticleDescription::Radius);
    EXPECT_FLOAT_EQ(d.maxParticles, 250);
    EXPECT_FLOAT_EQ(d.duration, -1);
    // The rate is the particle count over the lifespan, 250 / 2 = 125; the lifespan variance of
    // 0.5 plays no part.
    EXPECT_FLOAT_EQ(d.emissionRate(), 125);
    EXPECT_FLOAT_EQ(d.angleVariance, 15);
    EXPECT_FLOAT_EQ(d.sourcePositionX, 320);
    EXPECT_FLOAT_EQ(d.sourcePositionVarianceY, 6);
    EXPECT_FLOAT_EQ(d.gravityY, -98);
    EXPECT_FLOAT_EQ(d.tangentialAccelVariance, 5);
    EXPECT_TRUE(d.rotationIsDir);
    EXPECT_FLOAT_EQ(d.minRadiusVariance, 2);
    EXPECT_FLOAT_EQ(d.rotatePerSecondVariance, 9);
    EXPECT_FLOAT_EQ(d.finishParticleSize, -1);
    EXPECT_FLOAT_EQ(d.rotationEndVariance, 13);
    EXPECT_FLOAT_EQ(d.startColor.g, 0.5f);
    EXPECT_FLOAT_EQ(d.startColor.a, 0.75f);
    EXPECT_FLOAT_EQ(d.startColorVariance.r, 0.1f);
    EXPECT_FLOAT_EQ(d.startColorVariance.a, 0.2f);
    EXPECT_FLOAT_EQ(d.finishColor.r, 0);
    EXPECT_FLOAT_EQ(d.finishColorVariance.b, 0.3f);
    // Source 770 with destination 1 has to count as additive blending.
    EXPECT_TRUE(d.additive());
    EXPECT_EQ(d.textureFileName, "fire spark.png");
    // There is no textureImageData key, so having only a file name must leave the embedded bytes
    // empty.
    EXPECT_TRUE(d.textureImageBytes.empty());
}

// Sends a real PNG through gzip and base64 and expects the same file back. A file name is given as
// well, so the embedded data must be unpacked even when a name is present.
TEST(ParticleDescription, UnpacksAnEmbeddedGzipPicture) {
    rt::Image dot;
    dot.width = 3;
    dot.height = 2;
    // Six pixels of four bytes, 24 in all, matching 3 x 2; the encoder refuses a picture whose
    // buffer does not match its size.
    dot.rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0,  255, 0,
                1,   2, 3, 4,   5, 6,   7, 8,   9, 10, 11,  12};
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(rt::encodePng(dot, png));
    rt::PlistValue root = parse(
        "<key>textureFileName</key><string>absent.png</string>"
        "<key>textureImageData</key><string>" +
        base64(gzip(png)) + "</string>");
    rt::ParticleDescription d;
    std::string error;
    ASSERT_TRUE(rt::parseParticleDescription(root, d, error)) << error;
    // The description keeps the PNG file as it was encoded, not decoded pixels, so the comparison
    // is with png and not with dot.rgba.
    EXPECT_EQ(d.textureImageBytes, png);
    EXPECT_TRUE(d.textureImageError.empty());
}

// A bad embedded picture costs only the picture: the parse succeeds, the bytes stay empty and the
// reason goes to textureImageError. Only a root of the wrong type makes the whole parse fail.
TEST(ParticleDescription, ReportsDamagedEmbeddedPicturesWithoutFailing) {
    std::vector<std::uint8_t> packed = gzip(std::vector<std::uint8_t>(2000, 42));
    // Each case breaks a later stage: characters outside the base64 alphabet, then good base64
    // whose bytes lack the gzip signature, then a real gzip stream whose second half, with its
    // checksum and length, is gone.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"not base64", "%%%"},
        {"not gzip", base64({1, 2, 3, 4, 5, 6, 7, 8})},
        {"cut short",
         base64(std::vector<std::uint8_t>(packed.begin(), packed.begin() + packed.size() / 2))},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        // Made anew for each case, so a reason left by one case cannot satisfy the checks of the
        // next.
        rt::ParticleDescription d;
        std::string error;
        ASSERT_TRUE(rt::parseParticleDescription(
            parse("<key>textureImageData</key><string>" + text + "</string>"), d, error));
        EXPECT_TRUE(d.textureImageBytes.empty());
        EXPECT_FALSE(d.textureImageError.empty());
    }
    rt::ParticleDescription d;
    std::string error;
    // The root here is an array, so there are no keys to look up, and the reason comes back
    // through error.
    EXPECT_FALSE(rt::parseParticleDescription(rt::PlistValue::makeArray({}), d, error));
    EXPECT_FALSE(error.empty());
}

// Checks relations between the presets' values rather than exact numbers, so they can be tuned as
// long as fire stays additive and smoke does not.
TEST(ParticleDescription, PresetsBlendAsTheirMaterialDoes) {
    rt::ParticleDescription fire = rt::fireDescription();
    rt::ParticleDescription smoke = rt::smokeDescription();
    EXPECT_TRUE(fire.additive());
    EXPECT_FALSE(smoke.additive());
    // What both presets share: they move, they emit, and they name no texture file.
    for (const rt::ParticleDescription* d : {&fire, &smoke}) {
        EXPECT_GT(d->speed, 0);
        EXPECT_GT(d->emissionRate(), 0);
        EXPECT_TRUE(d->textureFileName.empty());
        EXPECT_LT(d->finishColor.a, d->startColor.a);  // fades out
    }
    EXPECT_GT(fire.startColor.r, fire.startColor.b);               // orange
    EXPECT_GT(fire.finishColor.r, fire.finishColor.g);             // to red
    EXPECT_GT(smoke.finishParticleSize, smoke.startParticleSize);  // widens
    EXPECT_FLOAT_EQ(smoke.startColor.r, smoke.startColor.g);       // grey
}

}  // namespace

namespace {

// A description whose numbers were damaged on the way: every one is either kept at its default
// or clamped, never turned into an integer or a float while out of range.
TEST(ParticleDescription, DamagedNumbersFallBackOrAreClampedBeforeUse) {
    // The damage is of two kinds: values that are not finite (nan, -inf) and finite values far too
    // large (1e300). The parse must still succeed, with each key handled on its own.
    rt::PlistValue root = parse(R"(
        <key>emitterType</key><real>nan</real>
        <key>maxParticles</key><real>nan</real>
        <key>particleLifespan</key><real>nan</real>
        <key>angle</key><real>1e300</real>
        <key>speed</key><real>-inf</real>
        <key>startParticleSize</key><real>nan</real>
        <key>startColorRed</key><real>nan</real>
        <key>blendFuncSource</key><real>1e300</real>
        <key>blendFuncDestination</key><real>-inf</real>)");
    rt::ParticleDescription d;
    std::string error;
    ASSERT_TRUE(rt::parseParticleDescription(root, d, error)) << error;
    // An untouched description supplies the expected values, so changing a default does not break
    // this test.
    const rt::ParticleDescription defaults;
    EXPECT_EQ(d.emitterType, rt::ParticleDescription::Gravity);
    EXPECT_FLOAT_EQ(d.maxParticles, defaults.maxParticles);
    EXPECT_FLOAT_EQ(d.particleLifespan, defaults.particleLifespan);
    // 1e300 is finite but beyond the largest float, about 3.4e38, so it has to be clamped to 1e7
    // before the conversion.
    EXPECT_FLOAT_EQ(d.angle, 1e7f);
    // An infinite speed is not clamped to the lower limit; it counts as unreadable and the default
    // stays.
    EXPECT_FLOAT_EQ(d.speed, defaults.speed);
    EXPECT_FLOAT_EQ(d.startParticleSize, defaults.startParticleSize);
    EXPECT_FLOAT_EQ(d.startColor.r, defaults.startColor.r);
    // Unlike the angle, a blend factor that is out of range is dropped in favour of the default,
    // not clamped.
    EXPECT_EQ(d.blendFuncSource, defaults.blendFuncSource);
    EXPECT_EQ(d.blendFuncDestination, defaults.blendFuncDestination);

    // A finite but hugely negative type also ends as Gravity, and does not fail the parse.
    rt::PlistValue types = parse("<key>emitterType</key><real>-1e300</real>");
    ASSERT_TRUE(rt::parseParticleDescription(types, d, error)) << error;
    EXPECT_EQ(d.emitterType, rt::ParticleDescription::Gravity);
}

// Sizes, the count, lifespans and the emission rate past what a screen can show are refused with
// the key and the value in the reason (a star burst of 1e9-unit stars once reached the
// rasterizer); the edges of each range are still read.
TEST(ParticleDescription, RefusesSizesCountsLifespansAndRatesPastTheScreen) {
    // Pairs the keys to parse with text the reason must contain; numbers appear there in short
    // form, so 1e9 reads as 1e+09. An infinite size is refused, though a nan size keeps its
    // default in the test above. In the last case both values are within their own ranges, but
    // 1000 / 0.001 gives a million particles a second, so the rate is what gets refused.
    const std::vector<std::pair<std::string, const char*>> refused = {
        {"<key>startParticleSize</key><real>1e9</real>", "startParticleSize 1e+09"},
        {"<key>finishParticleSize</key><real>3e38</real>", "finishParticleSize 3e+38"},
        {"<key>startParticleSize</key><real>inf</real>", "startParticleSize inf"},
        {"<key>startParticleSize</key><real>-5</real>", "startParticleSize -5"},
        {"<key>finishParticleSize</key><real>2049</real>", "finishParticleSize 2049"},
        {"<key>startParticleSizeVariance</key><real>-1e9</real>", "startParticleSizeVariance"},
        {"<key>finishParticleSizeVariance</key><real>1e9</real>", "finishParticleSizeVariance"},
        {"<key>maxParticles</key><real>1e300</real>", "maxParticles 1e+300"},
        {"<key>maxParticles</key><integer>10001</integer>", "maxParticles 10001"},
        {"<key>maxParticles</key><integer>-1</integer>", "maxParticles -1"},
        {"<key>particleLifespan</key><real>61</real>", "particleLifespan 61"},
        {"<key>particleLifespan</key><real>-1</real>", "particleLifespan -1"},
        {"<key>particleLifespanVariance</key><real>1e30</real>", "particleLifespanVariance"},
        {"<key>maxParticles</key><integer>1000</integer>"
         "<key>particleLifespan</key><real>0.001</real>",
         "a second"},
    };
    for (const auto& [keys, reason] : refused) {
        SCOPED_TRACE(keys);
        rt::ParticleDescription d;
        std::string error;
        EXPECT_FALSE(rt::parseParticleDescription(parse(keys), d, error));
        EXPECT_NE(error.find("out of range"), std::string::npos) << error;
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    }
    rt::ParticleDescription d;
    std::string error;
    // The edges sit just inside the refused 2049, 10001 and 61, and a finish size of -1 is
    // allowed. They can share one description because 10000 / 60 is only about 167 particles a
    // second, so the rate does not get in the way.
    ASSERT_TRUE(rt::parseParticleDescription(parse("<key>startParticleSize</key><real>2048</real>"
                                                   "<key>finishParticleSize</key><real>-1</real>"
                                                   "<key>maxParticles</key><integer>10000</integer>"
                                                   "<key>particleLifespan</key><real>60</real>"),
                                             d, error))
        << error;
    // The edge values must come through unchanged, neither clamped nor replaced by defaults.
    EXPECT_FLOAT_EQ(d.startParticleSize, 2048);
    EXPECT_FLOAT_EQ(d.finishParticleSize, -1);
    EXPECT_FLOAT_EQ(d.maxParticles, 10000);
    EXPECT_FLOAT_EQ(d.particleLifespan, 60);
}

}  // namespace
