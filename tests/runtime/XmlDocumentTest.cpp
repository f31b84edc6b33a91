/*
 * Feeds XML text from string literals to the parser and checks the resulting tree for good input
 * and the error message for damaged input.
 */
#include <gtest/gtest.h>

#include <string>

#include "runtime/resources/XmlDocument.h"

namespace {

// What texture packers and particle editors write around the values: a BOM, a declaration, a
// DOCTYPE with an internal subset, comments and CDATA inside text, entities.
TEST(XmlDocument, ReadsWhatArtToolsWrite) {
    rt::XmlDocument doc;
    std::string error;
    ASSERT_TRUE(
        doc.parse("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                  "<!DOCTYPE plist PUBLIC \"-//x//y\" \"http://example.invalid/p.dtd\" [ <!ENTITY "
                  "e \"v\"> ]>\n"
                  "<!-- made by hand -->\n"
                  "<plist version='1.0'><a>x &amp; y<!-- cut "
                  "--><![CDATA[<z>]]>&#x41;&#66;&lt;</a><b/></plist>",
                  error))
        << error;
    const rt::XmlDocument::Node& root = doc.root();
    EXPECT_EQ(root.name, "plist");
    ASSERT_EQ(root.children.size(), 2u);
    const rt::XmlDocument::Node& a = root.children[0];
    EXPECT_TRUE(a.element);
    // Text, CDATA and entities join into one child, and the comment between them leaves no break.
    // The character references are hexadecimal 41 for A and decimal 66 for B.
    ASSERT_EQ(a.children.size(), 1u);
    EXPECT_EQ(a.children[0].text, "x & y<z>AB<");
    EXPECT_EQ(root.children[1].name, "b");
    EXPECT_TRUE(root.children[1].children.empty());
}

TEST(XmlDocument, RejectsDamageWithTheByteOffset) {
    const char* bad[] = {
        "",
        "<a>",
        "<a></b>",
        "<a>&bogus;</a>",
        "<a>&#0;</a>",
        "<a b=c></a>",
        "<a><!-- open</a>",
        "<a/><b/>",
        "text<a/>",
    };
    for (const char* xml : bad) {
        rt::XmlDocument doc;
        std::string error;
        EXPECT_FALSE(doc.parse(xml, error)) << xml;
        // The number that follows this wording is not compared.
        EXPECT_NE(error.find("malformed XML at byte"), std::string::npos) << xml << ": " << error;
    }
    // None of the 2000 elements is closed, so the text would be refused anyway. Looking for the
    // word deep in the message shows that the nesting limit stopped the parser, not the missing
    // end tags.
    std::string deep;
    for (int i = 0; i < 2000; ++i) deep += "<a>";
    rt::XmlDocument doc;
    std::string error;
    EXPECT_FALSE(doc.parse(deep, error));
    EXPECT_NE(error.find("deep"), std::string::npos) << error;
}

}  // namespace
