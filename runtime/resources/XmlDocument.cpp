/*
 * Turns XML text into a tree of nodes with a recursive-descent reader that makes one forward pass
 * over the string. The reading methods share a single cursor, m_pos: each takes over where the
 * last one stopped. document() deals with what surrounds the root, while element() calls itself
 * for nested elements and gathers the character data between tags. A failure at any depth returns
 * false straight up the call chain, and parse() then passes on the message and empties the tree.
 */
#include "runtime/resources/XmlDocument.h"

#include <cstdint>
#include <cstring>

#include "runtime/base/Utf8.h"

namespace rt {

namespace {

// Deep nesting only comes from damaged or hostile files; stop before the stack does.
constexpr int kMaxDepth = 512;

class Reader {
public:
    explicit Reader(const std::string& s) : m_s(s) {}

    // Returns false so that callers can fail in one statement. The first message wins, and its
    // offset is where the cursor stood then, which for an unterminated comment is the comment's
    // start.
    bool fail(const std::string& what) {
        if (m_error.empty())
            m_error = "malformed XML at byte " + std::to_string(m_pos) + ": " + what;
        return false;
    }
    const std::string& error() const { return m_error; }

    bool document(XmlDocument::Node& root) {
        if (m_s.compare(0, 3, "\xEF\xBB\xBF") == 0) m_pos = 3;
        bool haveRoot = false;
        for (;;) {
            skipSpace();
            if (m_pos >= m_s.size()) break;
            if (starts("<?")) {
                if (!skipPast("?>")) return fail("unterminated processing instruction");
            } else if (starts("<!--")) {
                if (!skipPast("-->")) return fail("unterminated comment");
            } else if (starts("<!DOCTYPE")) {
                if (!doctype()) return false;
            } else if (starts("<") && !haveRoot) {
                // A second top-level element does not get here: haveRoot sends it to the error
                // below.
                if (!element(root, 0)) return false;
                haveRoot = true;
            } else {
                return fail(haveRoot ? "content after the document element"
                                     : "text before the document element");
            }
        }
        return haveRoot || fail("no document element");
    }

private:
    // Needs m_pos <= size, or compare() throws. Near the end it compares the shorter tail, which
    // simply does not match.
    bool starts(const char* p) const { return m_s.compare(m_pos, std::strlen(p), p) == 0; }
    void skipSpace() {
        while (m_pos < m_s.size() && (m_s[m_pos] == ' ' || m_s[m_pos] == '\t' ||
                                      m_s[m_pos] == '\r' || m_s[m_pos] == '\n'))
            ++m_pos;
    }
    // Leaves the cursor alone when `end` is not found.
    bool skipPast(const char* end) {
        const std::size_t at = m_s.find(end, m_pos);
        if (at == std::string::npos) return false;
        m_pos = at + std::strlen(end);
        return true;
    }
    // Bytes from 0x80 up are accepted, so names with multi-byte UTF-8 characters are read whole.
    static bool nameChar(char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == '.' || c == ':' ||
               static_cast<unsigned char>(c) >= 0x80;
    }
    std::string name() {
        const std::size_t start = m_pos;
        while (m_pos < m_s.size() && nameChar(m_s[m_pos])) ++m_pos;
        return m_s.substr(start, m_pos - start);
    }

    // Counts brackets because declarations in an internal subset have their own '>': in <!DOCTYPE
    // a [<!ELEMENT a ANY>]> only the last one ends it.
    bool doctype() {
        int brackets = 0;
        for (; m_pos < m_s.size(); ++m_pos) {
            const char c = m_s[m_pos];
            if (c == '[')
                ++brackets;
            else if (c == ']')
                --brackets;
            else if (c == '>' && brackets <= 0) {
                ++m_pos;
                return true;
            }
        }
        return fail("unterminated DOCTYPE");
    }

    // Skips the attributes of a start tag; true at '>' or "/>", with `empty` telling which.
    bool attributes(bool& empty) {
        for (;;) {
            skipSpace();
            if (m_pos >= m_s.size()) return fail("unterminated start tag");
            if (starts("/>")) {
                m_pos += 2;
                empty = true;
                return true;
            }
            if (m_s[m_pos] == '>') {
                ++m_pos;
                empty = false;
                return true;
            }
            if (name().empty()) return fail("bad attribute");
            skipSpace();
            if (m_pos >= m_s.size() || m_s[m_pos] != '=') return fail("attribute without a value");
            ++m_pos;
            skipSpace();
            if (m_pos >= m_s.size() || (m_s[m_pos] != '"' && m_s[m_pos] != '\''))
                return fail("unquoted attribute");
            // The value ends at the same kind of quote that opened it, so "it's" is one value.
            // Entities inside are not looked at.
            const char quote = m_s[m_pos++];
            const std::size_t end = m_s.find(quote, m_pos);
            if (end == std::string::npos) return fail("unterminated attribute");
            m_pos = end + 1;
        }
    }

    // Entered with the cursor on '&'; appends the decoded character to `out`.
    bool entity(std::string& out) {
        const std::size_t end = m_s.find(';', m_pos);
        // At most 11 characters may stand between '&' and ';', so a stray '&' does not swallow
        // text up to some distant semicolon. The longest plain reference, &#x10FFFF;, has 8.
        if (end == std::string::npos || end - m_pos > 12) return fail("bad entity");
        const std::string e = m_s.substr(m_pos + 1, end - m_pos - 1);
        m_pos = end + 1;
        if (e == "amp")
            out += '&';
        else if (e == "lt")
            out += '<';
        else if (e == "gt")
            out += '>';
        else if (e == "quot")
            out += '"';
        else if (e == "apos")
            out += '\'';
        else if (e.size() > 1 && e[0] == '#') {
            const bool hex = e[1] == 'x' || e[1] == 'X';
            const std::string digits = e.substr(hex ? 2 : 1);
            if (digits.empty()) return fail("bad character reference");
            unsigned long cp = 0;
            for (char c : digits) {
                int v = -1;
                if (c >= '0' && c <= '9')
                    v = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    v = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    v = c - 'A' + 10;
                if (v < 0) return fail("bad character reference");
                cp = cp * (hex ? 16 : 10) + static_cast<unsigned long>(v);
                // Checked after each digit, so cp is at most 0x10FFFF before the next
                // multiplication and cannot overflow, however many digits follow.
                if (cp > 0x10FFFF) return fail("bad character reference");
            }
            // Zero and the surrogate range are not characters that XML text may hold.
            if (cp == 0 || (cp >= 0xD800 && cp <= 0xDFFF)) return fail("bad character reference");
            rt::appendUtf8(out, static_cast<std::uint32_t>(cp));
        } else {
            return fail("unknown entity '&" + e + ";'");
        }
        return true;
    }

    // Empty text makes no node, but white space does: indentation between tags shows up as text
    // children that users of the tree must expect.
    void addText(XmlDocument::Node& parent, std::string text) {
        if (text.empty()) return;
        if (!parent.children.empty() && !parent.children.back().element) {
            parent.children.back().text += text;
            return;
        }
        XmlDocument::Node t;
        t.text = std::move(text);
        parent.children.push_back(std::move(t));
    }

    // Entered with the cursor on '<' and left just past the element's end. On failure `node` may
    // be half filled; parse() discards the whole tree then.
    bool element(XmlDocument::Node& node, int depth) {
        if (depth > kMaxDepth) return fail("elements nested too deeply");
        ++m_pos;  // '<'
        node.element = true;
        node.name = name();
        if (node.name.empty()) return fail("bad element name");
        bool empty = false;
        if (!attributes(empty)) return false;
        if (empty) return true;
        // Comments, CDATA sections and processing instructions do not end the current run, so
        // a<!-- x -->b becomes the single text "ab".
        std::string text;
        for (;;) {
            if (m_pos >= m_s.size()) return fail("<" + node.name + "> is not closed");
            const char c = m_s[m_pos];
            if (c == '&') {
                if (!entity(text)) return false;
            } else if (c != '<') {
                text += c;
                ++m_pos;
            } else if (starts("<![CDATA[")) {
                const std::size_t end = m_s.find("]]>", m_pos);
                if (end == std::string::npos) return fail("unterminated CDATA section");
                // 9 is the length of the opening marker. For <![CDATA[a<b]]> at offset 0, the end
                // is found at 12 and 12 - 0 - 9 = 3 characters are copied, undecoded.
                text.append(m_s, m_pos + 9, end - m_pos - 9);
                m_pos = end + 3;
            } else if (starts("<!--")) {
                if (!skipPast("-->")) return fail("unterminated comment");
            } else if (starts("<?")) {
                if (!skipPast("?>")) return fail("unterminated processing instruction");
            } else if (starts("</")) {
                m_pos += 2;
                const std::string closing = name();
                skipSpace();
                if (closing != node.name || m_pos >= m_s.size() || m_s[m_pos] != '>')
                    return fail("</" + closing + "> does not close <" + node.name + ">");
                ++m_pos;
                addText(node, std::move(text));
                return true;
            } else {
                // Text is stored before the child is read, which keeps document order:
                // <p>a<b/>c</p> gives text, element, text.
                addText(node, std::move(text));
                // A moved-from string has no guaranteed content, so it is emptied before reuse.
                text.clear();
                XmlDocument::Node child;
                if (!element(child, depth + 1)) return false;
                node.children.push_back(std::move(child));
            }
        }
    }

    const std::string& m_s;
    std::size_t m_pos = 0;
    std::string m_error;
};

}  // namespace

// Replaces any earlier tree, even on failure, so references to old nodes must not be kept across
// calls. `error` is written only on failure.
bool XmlDocument::parse(const std::string& xml, std::string& error) {
    m_root = Node{};
    Reader reader(xml);
    if (!reader.document(m_root)) {
        error = reader.error();
        m_root = Node{};
        return false;
    }
    return true;
}

}  // namespace rt
