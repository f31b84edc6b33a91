/*
 * Checks the property-list reader and the small text decoders beside it by giving them literal
 * text and comparing the results. Whole documents go through wrap and parsePlist into a tree,
 * which is then read with typed getters; base64 and brace-style geometry strings are passed to
 * their own functions. Getters take a fallback or return something empty when a value is of
 * another kind, while parsing reports failure through its return value and an error text.
 */
#include <gtest/gtest.h>

#include "runtime/resources/Plist.h"

namespace {

// Adds the XML declaration, the DOCTYPE and the plist element, so the reader must get past a full
// document header before it meets the body.
std::string wrap(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "\n</plist>\n";
}

TEST(Plist, ReadsEveryValueType) {
    // The data text is split over two indented lines, so whitespace inside it must be ignored:
    // "SGVs" and "bG8=" join to give Hello. Strings are the opposite case, where the outer spaces
    // belong to the value.
    const std::string xml = wrap(R"(<dict>
        <key>name</key><string>Tom &amp; Jerry &lt;3&gt; &quot;x&quot;</string>
        <key>count</key><integer>-42</integer>
        <key>ratio</key><real>0.25</real>
        <key>yes</key><true/>
        <key>no</key><false/>
        <key>blob</key><data>
            SGVs
            bG8=
        </data>
        <key>when</key><date>2020-01-02T03:04:05Z</date>
        <key>list</key><array><integer>1</integer><string>two</string><array/></array>
        <key>nested</key><dict><key>inner</key><real>1e3</real></dict>
        <key>empty</key><string></string>
        <key>spaces</key><string>  padded  </string>
    </dict>)");
    rt::PlistValue root;
    std::string error;
    ASSERT_TRUE(rt::parsePlist(xml, root, error)) << error;
    ASSERT_TRUE(root.isDict());
    // Only the top level counts: the key inside nested and the items of list are not among the 11.
    EXPECT_EQ(root.dict().size(), 11u);
    EXPECT_EQ(root.find("name")->string(), "Tom & Jerry <3> \"x\"");
    EXPECT_EQ(root.find("count")->type(), rt::PlistValue::Type::Integer);
    // The argument is the fallback. It differs from the expected value here and in the checks
    // below, so a getter that merely returned its fallback would be caught.
    EXPECT_EQ(root.find("count")->integer(0), -42);
    EXPECT_DOUBLE_EQ(root.find("ratio")->number(0), 0.25);
    EXPECT_TRUE(root.find("yes")->boolean(false));
    EXPECT_FALSE(root.find("no")->boolean(true));
    const std::vector<std::uint8_t> hello = {'H', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(root.find("blob")->data(), hello);
    // A date is recognised as a type of its own, but its text is kept as written and read through
    // string().
    EXPECT_EQ(root.find("when")->type(), rt::PlistValue::Type::Date);
    EXPECT_EQ(root.find("when")->string(), "2020-01-02T03:04:05Z");
    const auto& list = root.find("list")->array();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].integer(0), 1);
    EXPECT_EQ(list[1].string(), "two");
    EXPECT_TRUE(list[2].isArray());
    EXPECT_DOUBLE_EQ(root.find("nested")->find("inner")->number(0), 1000);
    EXPECT_EQ(root.find("empty")->string(), "");
    EXPECT_EQ(root.find("spaces")->string(), "  padded  ");
    EXPECT_EQ(root.find("missing"), nullptr);
    // Looking up a key in a value that is not a dict gives a null pointer, just like a missing
    // key. Chained lookups therefore need a null check wherever the key may be absent.
    EXPECT_EQ(root.find("name")->find("x"), nullptr);
}

TEST(Plist, NumbersAcceptEitherElementAndNumericStrings) {
    rt::PlistValue root;
    std::string error;
    ASSERT_TRUE(rt::parsePlist(wrap(R"(<dict>
        <key>intWhereRealExpected</key><integer>3</integer>
        <key>realWhereIntExpected</key><real>7</real>
        <key>fractionInInteger</key><integer>2.5</integer>
        <key>numericString</key><string> 12.5 </string>
        <key>word</key><string>twelve</string>
        <key>flag</key><string>true</string>
    </dict>)"),
                               root, error))
        << error;
    EXPECT_DOUBLE_EQ(root.numberAt("intWhereRealExpected", -1), 3);
    // A real element can be read as an integer.
    EXPECT_EQ(root.find("realWhereIntExpected")->integer(-1), 7);
    // The fraction survives although the element is named integer, so the element name does not
    // force a whole number.
    EXPECT_DOUBLE_EQ(root.numberAt("fractionInInteger", -1), 2.5);
    // Spaces around the number in a string are ignored. The word on the next line cannot be read
    // as a number, so it gives the fallback, exactly as an absent key does.
    EXPECT_DOUBLE_EQ(root.numberAt("numericString", -1), 12.5);
    EXPECT_DOUBLE_EQ(root.numberAt("word", -1), -1);
    EXPECT_DOUBLE_EQ(root.numberAt("absent", -1), -1);
    EXPECT_TRUE(root.booleanAt("flag", false));
    EXPECT_TRUE(root.booleanAt("word", true));  // not a boolean: the fallback
    // Asking a value for a kind it does not hold is never an error.
    EXPECT_TRUE(root.find("word")->array().empty());
    EXPECT_TRUE(root.find("word")->dict().empty());
    EXPECT_TRUE(root.find("word")->data().empty());
    // The leniency has limits: a numeric string can be read as a number, but an integer read as a
    // string gives empty text and not "3".
    EXPECT_EQ(root.find("intWhereRealExpected")->string(), "");
}

TEST(Plist, KeysAreUnorderedAndTheLastDuplicateWins) {
    rt::PlistValue root;
    std::string error;
    ASSERT_TRUE(
        rt::parsePlist(wrap("<dict><key>b</key><integer>1</integer><key>a</key><integer>2</integer>"
                            "<key>b</key><integer>3</integer></dict>"),
                       root, error));
    // The repeated b replaces the earlier entry instead of adding one, so two entries remain and b
    // holds 3.
    EXPECT_EQ(root.dict().size(), 2u);
    EXPECT_EQ(root.find("a")->integer(0), 2);
    EXPECT_EQ(root.find("b")->integer(0), 3);
}

TEST(Plist, RejectsMalformedDocumentsWithAReason) {
    // Covers broken XML, dicts whose keys and values do not pair up, and elements whose text does
    // not fit their type. The truncated case keeps 120 characters, which ends inside the DOCTYPE,
    // before the dict begins.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty text", ""},
        {"not XML", "frames = {}"},
        {"unclosed element", wrap("<dict><key>a</key><string>x</dict>")},
        {"truncated", wrap("<dict><key>a</key><string>x</string>").substr(0, 120)},
        {"empty plist", wrap("")},
        {"key without value", wrap("<dict><key>a</key></dict>")},
        {"two keys in a row", wrap("<dict><key>a</key><key>b</key><true/></dict>")},
        {"value without key", wrap("<dict><string>x</string></dict>")},
        {"integer that is a word", wrap("<integer>ten</integer>")},
        {"real with trailing junk", wrap("<real>1.5kg</real>")},
        {"bad base64", wrap("<data>@@@@</data>")},
        {"unknown element", wrap("<dict><key>a</key><colour>red</colour></dict>")},
    };
    for (const auto& [name, xml] : cases) {
        SCOPED_TRACE(name);
        // Starts with a real value so that the last check means something: a failed parse must
        // reset root to None, not leave the old 5 behind.
        rt::PlistValue root = rt::PlistValue::makeInteger(5);
        std::string error;
        EXPECT_FALSE(rt::parsePlist(xml, root, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(root.type(), rt::PlistValue::Type::None);
    }
}

TEST(Plist, SurvivesDeepNesting) {
    // The arrays are properly closed, so the text is well formed and only its depth of 5000 can be
    // the reason for refusal. A reader that calls itself for each level needs such a limit to keep
    // from exhausting the stack.
    std::string deep;
    for (int i = 0; i < 5000; ++i) deep += "<array>";
    for (int i = 0; i < 5000; ++i) deep += "</array>";
    rt::PlistValue root;
    std::string error;
    EXPECT_FALSE(rt::parsePlist(wrap(deep), root, error));
    EXPECT_NE(error.find("deep"), std::string::npos);
}

TEST(Plist, DecodesBase64WithAndWithoutPadding) {
    // One byte encodes to two characters and two bytes to three, so the missing '=' signs can be
    // worked out from the length. "TWE" therefore decodes like "TWE=".
    const std::vector<std::pair<std::string, std::string>> good = {
        {"", ""},        {"TQ==", "M"}, {"TWE=", "Ma"},
        {"TWFu", "Man"}, {"TWE", "Ma"}, {" T W F u\n", "Man"}};
    for (const auto& [text, expected] : good) {
        std::vector<std::uint8_t> out;
        ASSERT_TRUE(rt::decodeBase64(text, out)) << text;
        EXPECT_EQ(std::string(out.begin(), out.end()), expected) << text;
    }
    // A lone character carries 6 bits, too few for a byte. The next two go on after the padding is
    // complete, and '-' is not in the standard alphabet.
    for (const std::string bad : {"T", "TQ==TQ==", "TQ===", "TW-u"}) {
        std::vector<std::uint8_t> out;
        EXPECT_FALSE(rt::decodeBase64(bad, out)) << bad;
    }
}

TEST(Plist, ParsesPointSizeAndRectStrings) {
    rt::Vec2 p;
    ASSERT_TRUE(rt::parsePointString("{12,-3.5}", p));
    EXPECT_EQ(p, rt::Vec2(12, -3.5f));
    ASSERT_TRUE(rt::parsePointString(" { 1 , 2 } ", p));
    EXPECT_EQ(p, rt::Vec2(1, 2));
    rt::Size s;
    ASSERT_TRUE(rt::parseSizeString("{64, 32}", s));
    EXPECT_EQ(s, rt::Size(64, 32));
    rt::Rect r;
    // The first pair is the origin and the second the size, giving x 2, y 4, width 30 and height
    // 40.
    ASSERT_TRUE(rt::parseRectString("{{2,4},{30,40}}", r));
    EXPECT_EQ(r, rt::Rect(2, 4, 30, 40));
    ASSERT_TRUE(rt::parseRectString("{ {2, 4}, { 30 ,40 } }", r));
    EXPECT_EQ(r, rt::Rect(2, 4, 30, 40));

    // The whole string has to match: both braces, exactly two numbers and nothing after them.
    // "nan" is refused too, although common number parsers accept it.
    for (const char* bad : {"", "{1}", "{1,2", "1,2", "{1,2}x", "{a,b}", "{1,,2}", "{nan,1}"}) {
        // The odd starting value shows that a failed parse leaves the output alone, so callers can
        // set a default beforehand.
        rt::Vec2 untouched(9, 9);
        EXPECT_FALSE(rt::parsePointString(bad, untouched)) << bad;
        EXPECT_EQ(untouched, rt::Vec2(9, 9));
    }
    // A single pair is not a rect, and the comma between the pairs is required. Only the return
    // value is checked here, not what r holds afterwards.
    for (const char* bad : {"{1,2}", "{{1,2},{3}}", "{{1,2},{3,4}", "{{1,2}{3,4}}"}) {
        EXPECT_FALSE(rt::parseRectString(bad, r)) << bad;
    }
}

}  // namespace
