/*
 * Turns XML property-list text into a tree of PlistValue, and reads that tree back through
 * accessors that give a fallback instead of failing. parsePlist has XmlDocument build the node
 * tree, then parseValue and parseDict call each other down it, handing finished children to the
 * make functions. A type tag in every value says which member holds its content, and accessors
 * check the tag before they read. Base64 data and brace-style point, size and rectangle strings
 * have small readers of their own; all the parsers report failure by returning false.
 */
#include "runtime/resources/Plist.h"

#include "runtime/base/FileNumber.h"
#include "runtime/resources/XmlDocument.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace rt {

namespace {

// The accessors return const references, so on a kind mismatch they need an object that outlives
// the call; these shared empties are it.
const std::string kEmptyString;
const PlistValue::Array kEmptyArray;
const PlistValue::Dict kEmptyDict;
const std::vector<std::uint8_t> kEmptyData;

// Blank text gives an empty string, which the number parsers below then refuse.
std::string trim(const std::string& s) {
    std::size_t begin = s.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos) return {};
    std::size_t end = s.find_last_not_of(" \t\r\n");
    return s.substr(begin, end - begin + 1);
}

// strtod and strtoll accept leading spaces and stop at the first bad character; a number here
// must be the whole (trimmed) text.
bool parseWholeReal(const std::string& text, double& out) {
    std::string t = trim(text);
    if (t.empty()) return false;
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // otherwise reject a good number.
    errno = 0;
    double v = std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size() || errno == ERANGE) return false;
    out = v;
    return true;
}

// Base 10 only. "12.5" stops at the dot and a value beyond 64 bits sets ERANGE; both return false,
// which lets parseValue try the text as a real.
bool parseWholeInteger(const std::string& text, std::int64_t& out) {
    std::string t = trim(text);
    if (t.empty()) return false;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(t.c_str(), &end, 10);
    if (end != t.c_str() + t.size() || errno == ERANGE) return false;
    out = v;
    return true;
}

// All the character data of an element, so comments or CDATA sections splitting a string do not
// cut it short.
std::string textOf(const XmlDocument::Node& node) {
    std::string text;
    for (const XmlDocument::Node& child : node.children) {
        if (!child.element) text += child.text;
    }
    return text;
}

bool parseValue(const XmlDocument::Node& node, PlistValue& out, std::string& error, int depth);

// Walks the children as alternating key and value elements, with haveKey telling which must come
// next. Two keys in a row, a value without a key and a trailing key are errors. `out` is assigned
// only once the whole dict has been read.
bool parseDict(const XmlDocument::Node& node, PlistValue& out, std::string& error, int depth) {
    PlistValue::Dict entries;
    std::string key;
    bool haveKey = false;
    for (const XmlDocument::Node& child : node.children) {
        // Text between elements, such as indentation, is not an entry.
        if (!child.element) continue;
        if (child.name == "key") {
            if (haveKey) {
                error = "key '" + key + "' has no value";
                return false;
            }
            key = textOf(child);
            haveKey = true;
            continue;
        }
        if (!haveKey) {
            error = "<" + child.name + "> in a dict without a key";
            return false;
        }
        PlistValue value;
        if (!parseValue(child, value, error, depth + 1)) {
            // Each enclosing dict puts its own key in front as the failure travels up, so the
            // message reads as a path from the outside in: "in key 'a': in key 'b': ...".
            error = "in key '" + key + "': " + error;
            return false;
        }
        // A repeated key overwrites the earlier entry, so the last value wins.
        entries[key] = std::move(value);
        haveKey = false;
    }
    if (haveKey) {
        error = "key '" + key + "' has no value";
        return false;
    }
    out = PlistValue::makeDict(std::move(entries));
    return true;
}

// Picks the kind from the element name. The top value has depth 0, and each dict or array passes
// depth + 1 to its children, so depth 256 is still read and 257 is refused. `out` is written only
// on success.
bool parseValue(const XmlDocument::Node& node, PlistValue& out, std::string& error, int depth) {
    // Deep nesting only comes from damaged or hostile files; stop before the stack does.
    if (depth > 256) {
        error = "values nested too deeply";
        return false;
    }
    const std::string& name = node.name;
    if (name == "dict") return parseDict(node, out, error, depth);
    if (name == "array") {
        PlistValue::Array items;
        for (const XmlDocument::Node& child : node.children) {
            if (!child.element) continue;
            PlistValue item;
            if (!parseValue(child, item, error, depth + 1)) return false;
            items.push_back(std::move(item));
        }
        out = PlistValue::makeArray(std::move(items));
        return true;
    }
    if (name == "string") {
        // String text keeps its leading and trailing spaces, unlike dates and numbers, which are
        // trimmed.
        out = PlistValue::makeString(textOf(node));
        return true;
    }
    if (name == "date") {
        out = PlistValue::makeDate(trim(textOf(node)));
        return true;
    }
    if (name == "integer" || name == "real") {
        const std::string text = textOf(node);
        std::int64_t i = 0;
        double r = 0;
        // An <integer> whose text is no 64-bit integer falls through to the real parser: "7"
        // becomes Integer 7, "7.5" becomes Real 7.5, and "abc" fails both and is an error.
        if (name == "integer" && parseWholeInteger(text, i)) {
            out = PlistValue::makeInteger(i);
        } else if (parseWholeReal(text, r)) {
            out = PlistValue::makeReal(r);
        } else {
            error = "<" + name + "> holds '" + trim(text) + "', not a number";
            return false;
        }
        return true;
    }
    if (name == "true" || name == "false") {
        out = PlistValue::makeBool(name == "true");
        return true;
    }
    if (name == "data") {
        std::vector<std::uint8_t> bytes;
        if (!decodeBase64(textOf(node), bytes)) {
            error = "<data> is not valid base64";
            return false;
        }
        out = PlistValue::makeData(std::move(bytes));
        return true;
    }
    error = "unknown element <" + name + ">";
    return false;
}

// Reads one number and advances; shapes like "{x,y}" are read with expect() between numbers.
class ShapeReader {
public:
    // Holds a reference to the text, not a copy, so the string must outlive the reader.
    explicit ShapeReader(const std::string& text) : m_text(text) {}

    bool expect(char c) {
        skipSpaces();
        if (m_pos >= m_text.size() || m_text[m_pos] != c) return false;
        ++m_pos;
        return true;
    }
    bool number(float& out) {
        skipSpaces();
        if (m_pos >= m_text.size()) return false;
        const char* begin = m_text.c_str() + m_pos;
        char* end = nullptr;
        double v = std::strtod(begin, &end);
        if (end == begin) return false;
        m_pos += static_cast<std::size_t>(end - begin);
        // strtod also accepts words such as "inf" and "nan", which are no use as coordinates.
        if (!std::isfinite(v)) return false;
        out = fileFloat(v, 0);
        return true;
    }
    // The && chain stops at the first mismatch, by which time `a` may already be written; callers
    // therefore read into a local shape.
    bool pair(float& a, float& b) {
        return expect('{') && number(a) && expect(',') && number(b) && expect('}');
    }
    bool atEnd() {
        skipSpaces();
        return m_pos == m_text.size();
    }

private:
    void skipSpaces() {
        while (m_pos < m_text.size() && (m_text[m_pos] == ' ' || m_text[m_pos] == '\t')) ++m_pos;
    }
    const std::string& m_text;
    std::size_t m_pos = 0;
};

}  // namespace

// Like the other make functions, starts from a default value, then sets the tag and the one member
// that goes with it. Setting one without the other would make the accessors return the wrong
// content.
PlistValue PlistValue::makeDict(Dict entries) {
    PlistValue v;
    v.m_type = Type::Dict;
    v.m_dict = std::move(entries);
    return v;
}
PlistValue PlistValue::makeArray(Array items) {
    PlistValue v;
    v.m_type = Type::Array;
    v.m_array = std::move(items);
    return v;
}
PlistValue PlistValue::makeString(std::string text) {
    PlistValue v;
    v.m_type = Type::String;
    v.m_string = std::move(text);
    return v;
}
PlistValue PlistValue::makeInteger(std::int64_t value) {
    PlistValue v;
    v.m_type = Type::Integer;
    v.m_integer = value;
    return v;
}
PlistValue PlistValue::makeReal(double value) {
    PlistValue v;
    v.m_type = Type::Real;
    v.m_real = value;
    return v;
}
PlistValue PlistValue::makeBool(bool value) {
    PlistValue v;
    v.m_type = Type::Bool;
    v.m_bool = value;
    return v;
}
PlistValue PlistValue::makeData(std::vector<std::uint8_t> bytes) {
    PlistValue v;
    v.m_type = Type::Data;
    v.m_data = std::move(bytes);
    return v;
}
// Dates stay as text and share m_string with strings; only the tag tells them apart.
PlistValue PlistValue::makeDate(std::string text) {
    PlistValue v;
    v.m_type = Type::Date;
    v.m_string = std::move(text);
    return v;
}

// The pointer leads into this dict's own map, so it must not be kept after the value is destroyed
// or reassigned.
const PlistValue* PlistValue::find(const std::string& key) const {
    if (m_type != Type::Dict) return nullptr;
    auto it = m_dict.find(key);
    return it == m_dict.end() ? nullptr : &it->second;
}

// A string counts only if its whole trimmed text is a number: " 12 " gives 12, "12px" gives the
// fallback. Booleans are not converted.
double PlistValue::number(double fallback) const {
    switch (m_type) {
        case Type::Integer:
            return static_cast<double>(m_integer);
        case Type::Real:
            return m_real;
        case Type::String: {
            double v = 0;
            return parseWholeReal(m_string, v) ? v : fallback;
        }
        default:
            return fallback;
    }
}

// Integers are returned directly because a double cannot hold every value above 2^53. Other kinds
// go through number(), with NaN standing for "no number". The bounds lie just inside the 64-bit
// range, since casting a double outside it is undefined. The cast drops the fraction: 2.9 gives 2
// and -2.9 gives -2.
std::int64_t PlistValue::integer(std::int64_t fallback) const {
    if (m_type == Type::Integer) return m_integer;
    double v = number(std::nan(""));
    if (!std::isfinite(v) || v > 9.0e18 || v < -9.0e18) return fallback;
    return static_cast<std::int64_t>(v);
}

const std::string& PlistValue::string() const {
    return m_type == Type::String || m_type == Type::Date ? m_string : kEmptyString;
}

// The words are matched exactly after trimming, so "True" or "2" in a string gives the fallback,
// while Integer 2 is true.
bool PlistValue::boolean(bool fallback) const {
    switch (m_type) {
        case Type::Bool:
            return m_bool;
        case Type::Integer:
            return m_integer != 0;
        case Type::Real:
            return m_real != 0;
        case Type::String: {
            std::string t = trim(m_string);
            if (t == "true" || t == "YES" || t == "yes" || t == "1") return true;
            if (t == "false" || t == "NO" || t == "no" || t == "0") return false;
            return fallback;
        }
        default:
            return fallback;
    }
}

const PlistValue::Array& PlistValue::array() const {
    return m_type == Type::Array ? m_array : kEmptyArray;
}
const PlistValue::Dict& PlistValue::dict() const {
    return m_type == Type::Dict ? m_dict : kEmptyDict;
}
const std::vector<std::uint8_t>& PlistValue::data() const {
    return m_type == Type::Data ? m_data : kEmptyData;
}

// The fallback covers both an absent key and an entry that cannot be read as a number.
double PlistValue::numberAt(const std::string& key, double fallback) const {
    const PlistValue* v = find(key);
    return v ? v->number(fallback) : fallback;
}
const std::string& PlistValue::stringAt(const std::string& key) const {
    const PlistValue* v = find(key);
    return v ? v->string() : kEmptyString;
}
bool PlistValue::booleanAt(const std::string& key, bool fallback) const {
    const PlistValue* v = find(key);
    return v ? v->boolean(fallback) : fallback;
}

// `out` is cleared first, so after any failure it is of type None. The root may be a <plist>
// wrapper or a bare value element; within the wrapper the first child element is used and later
// ones are ignored.
bool parsePlist(const std::string& xml, PlistValue& out, std::string& error) {
    out = PlistValue{};
    XmlDocument doc;
    if (!doc.parse(xml, error)) return false;
    const XmlDocument::Node* value = &doc.root();
    if (value->name == "plist") {
        value = nullptr;
        for (const XmlDocument::Node& child : doc.root().children) {
            if (child.element) {
                value = &child;
                break;
            }
        }
        if (value == nullptr) {
            error = "<plist> holds no value";
            return false;
        }
    }
    return parseValue(*value, out, error, 0);
}

// Shifts six bits per character into `bits` and writes three bytes after every fourth: "TWFu" is
// 19, 22, 5, 46, which pack to 0x4D616E, the bytes of "Man". On failure `out` may hold the bytes
// decoded so far.
bool decodeBase64(const std::string& text, std::vector<std::uint8_t>& out) {
    out.clear();
    out.reserve(text.size() * 3 / 4);
    std::uint32_t bits = 0;
    int count = 0;
    int padding = 0;
    for (char ch : text) {
        int v;
        if (ch >= 'A' && ch <= 'Z')
            v = ch - 'A';
        else if (ch >= 'a' && ch <= 'z')
            v = ch - 'a' + 26;
        else if (ch >= '0' && ch <= '9')
            v = ch - '0' + 52;
        else if (ch == '+')
            v = 62;
        else if (ch == '/')
            v = 63;
        else if (ch == '=') {
            ++padding;
            continue;
        } else if (ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') {
            continue;
        } else {
            return false;
        }
        if (padding > 0) return false;  // data after the padding
        bits = (bits << 6) | static_cast<std::uint32_t>(v);
        if (++count == 4) {
            out.push_back(static_cast<std::uint8_t>(bits >> 16));
            out.push_back(static_cast<std::uint8_t>(bits >> 8));
            out.push_back(static_cast<std::uint8_t>(bits));
            bits = 0;
            count = 0;
        }
    }
    // One leftover character carries six bits, too few for a byte. Two carry 12 bits, so the low 4
    // are dropped: "TQ" is 1232, and 1232 >> 4 is 77, 'M'. Three carry 18 bits and give two bytes,
    // dropping the low 2. Missing padding is accepted; more than two '=' is not.
    if (count == 1 || padding > 2) return false;
    if (count == 2) out.push_back(static_cast<std::uint8_t>(bits >> 4));
    if (count == 3) {
        out.push_back(static_cast<std::uint8_t>(bits >> 10));
        out.push_back(static_cast<std::uint8_t>(bits >> 2));
    }
    return true;
}

// Reads into a local and requires the end of the text, so "{1,2}x" fails and leaves `out`
// unchanged. The size and rectangle parsers work the same way.
bool parsePointString(const std::string& text, Vec2& out) {
    ShapeReader r(text);
    Vec2 p;
    if (!r.pair(p.x, p.y) || !r.atEnd()) return false;
    out = p;
    return true;
}

bool parseSizeString(const std::string& text, Size& out) {
    ShapeReader r(text);
    Size s;
    if (!r.pair(s.width, s.height) || !r.atEnd()) return false;
    out = s;
    return true;
}

// The outer braces and middle comma are read here and each inner group by pair():
// "{{1,2},{30,40}}" gives origin 1,2 and size 30 by 40. Negative sizes are not rejected.
bool parseRectString(const std::string& text, Rect& out) {
    ShapeReader r(text);
    Rect rect;
    if (!r.expect('{') || !r.pair(rect.origin.x, rect.origin.y) || !r.expect(',') ||
        !r.pair(rect.size.width, rect.size.height) || !r.expect('}') || !r.atEnd()) {
        return false;
    }
    out = rect;
    return true;
}

}  // namespace rt
