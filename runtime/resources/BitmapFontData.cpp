/*
 * Parses the text form of a bitmap font and places strings with the result. parseBitmapFont takes
 * the text line by line: splitLine breaks a line into a tag and values, and LineReader converts
 * those values and words the errors. Checks that span several lines wait until the whole text is
 * read. layoutText then decodes UTF-8 one codepoint at a time, looks up glyphs and kernings, and
 * emits quads with y pointing up.
 */
#include "runtime/resources/BitmapFontData.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "runtime/base/FileNumber.h"

namespace rt {

namespace {

// One line: a tag and its key=value pairs; quoted values may hold spaces.
struct FntLine {
    std::string tag;
    std::map<std::string, std::string> values;
};

// For `page id=0 file="my font.png"` the tag is "page" and the values are id -> 0 and file -> my
// font.png. A carriage return counts as a space, so files with CRLF line ends parse the same.
FntLine splitLine(const std::string& line) {
    FntLine out;
    std::size_t i = 0;
    auto skipSpaces = [&] {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    };
    skipSpaces();
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
        out.tag += line[i++];
    while (true) {
        skipSpaces();
        if (i >= line.size()) break;
        std::string key;
        while (i < line.size() && line[i] != '=' && line[i] != ' ' && line[i] != '\t' &&
               line[i] != '\r')
            key += line[i++];
        std::string value;
        // A word with no '=' is kept as a key with an empty value.
        if (i < line.size() && line[i] == '=') {
            ++i;
            if (i < line.size() && line[i] == '"') {
                ++i;
                while (i < line.size() && line[i] != '"') value += line[i++];
                // Steps over the closing quote. If the quote is never closed, the value runs to
                // the end of the line and there is nothing to step over.
                if (i < line.size()) ++i;
            } else {
                while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r')
                    value += line[i++];
            }
        }
        // When a key is repeated on a line, the last value wins.
        out.values[key] = value;
    }
    return out;
}

// Typed access to one split line. It holds references to the line and to the caller's error
// string, so both must outlive it. Each failing read writes the error and returns false, which
// lets the parser chain reads with || and stop at the first bad one.
class LineReader {
public:
    LineReader(const FntLine& line, int number, std::string& error)
        : m_line(line), m_number(number), m_error(error) {}

    // A required number; an absent or malformed one fails the whole file. Huge ones are clamped
    // (see fileFloat).
    bool number(const char* key, float& out) {
        double v = 0;
        if (!real(key, v)) return false;
        out = fileFloat(v, 0);
        return true;
    }
    // An absent key counts as success and leaves `out` at its default, but a key that is present
    // and malformed still fails.
    bool optionalNumber(const char* key, float& out) {
        if (m_line.values.count(key) == 0) return true;
        return number(key, out);
    }
    // Checked on the number as written, before it is narrowed to anything.
    bool integer(const char* key, long long& out, bool required = true) {
        double v = 0;
        if (!required && m_line.values.count(key) == 0) return true;
        if (!real(key, v)) return false;
        // The range runs from the lowest signed to the highest unsigned 32-bit value, so every
        // accepted number converts to long long exactly. 3.5 fails because its floor is 3.
        if (v != std::floor(v) || v < -2147483648.0 || v > 4294967295.0) {
            return fail(std::string("'") + key + "' is not a whole number");
        }
        out = static_cast<long long>(v);
        return true;
    }
    std::string text(const char* key) const {
        auto it = m_line.values.find(key);
        return it == m_line.values.end() ? std::string() : it->second;
    }

private:
    bool real(const char* key, double& out) {
        auto it = m_line.values.find(key);
        if (it == m_line.values.end()) return fail(std::string("'") + key + "' is missing");
        const char* begin = it->second.c_str();
        char* end = nullptr;
        // strtod sets errno on a range error but does not clear it on success, so an old ERANGE
        // would otherwise fail a good number.
        errno = 0;
        const double v = std::strtod(begin, &end);
        // end == begin catches an empty value, a character left at `end` catches "12px", and
        // isfinite catches "inf" and "nan", which strtod accepts.
        if (end == begin || *end != '\0' || errno == ERANGE || !std::isfinite(v)) {
            return fail(std::string("'") + key + "' is not a number: '" + it->second + "'");
        }
        out = v;
        return true;
    }
    bool fail(const std::string& what) {
        m_error = "line " + std::to_string(m_number) + " (" + m_line.tag + "): " + what;
        return false;
    }
    const FntLine& m_line;
    int m_number;
    std::string& m_error;
};

// Decodes one UTF-8 sequence; malformed bytes come back as U+FFFD, one byte at a time.
std::uint32_t nextCodepoint(const std::string& s, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    // The leading byte's high bits give the sequence length; 0 marks a byte that cannot start one,
    // such as a stray continuation byte.
    int length = c < 0x80           ? 1
                 : (c >> 5) == 0x6  ? 2
                 : (c >> 4) == 0xE  ? 3
                 : (c >> 3) == 0x1E ? 4
                                    : 0;
    if (length == 0 || i + length > s.size()) {
        ++i;
        return 0xFFFD;
    }
    // The mask strips the length bits. For C3 A9 the length is 2, the mask is 0x1F and C3 gives 3;
    // then 3 << 6 | 0x29 is 233, U+00E9.
    std::uint32_t cp = length == 1 ? c : c & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        unsigned char cc = byte(i + k);
        if ((cc & 0xC0) != 0x80) {
            // `i` has not moved yet, so stepping by one lets the byte that broke the sequence be
            // read afresh as a possible start.
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += length;
    return cp;
}

// Packs the ordered pair into one key, so (A, V) and (V, A) stay distinct. The cast must come
// before the shift, since shifting a 32-bit value by 32 is undefined.
std::uint64_t kerningKey(std::uint32_t first, std::uint32_t second) {
    return (static_cast<std::uint64_t>(first) << 32) | second;
}

}  // namespace

// The pointer refers into the map: it survives later insertions but not the removal of that glyph
// or a new parse into the same object.
const BitmapGlyph* BitmapFontData::glyph(std::uint32_t codepoint) const {
    auto it = glyphs.find(codepoint);
    return it == glyphs.end() ? nullptr : &it->second;
}

float BitmapFontData::kerning(std::uint32_t first, std::uint32_t second) const {
    auto it = kernings.find(kerningKey(first, second));
    return it == kernings.end() ? 0.0f : it->second;
}

bool parseBitmapFont(const std::string& text, BitmapFontData& out, std::string& error) {
    out = BitmapFontData{};
    if (text.compare(0, 3, "BMF") == 0) {
        error = "binary bitmap fonts are not supported; export the text form";
        return false;
    }
    if (text.compare(0, 1, "<") == 0) {
        error = "XML bitmap fonts are not supported; export the text form";
        return false;
    }
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    bool haveCommon = false;
    int pageCount = 0;
    while (std::getline(lines, raw)) {
        ++number;
        FntLine line = splitLine(raw);
        LineReader r(line, number, error);
        if (line.tag == "info") {
            out.face = r.text("face");
            if (!r.optionalNumber("size", out.size)) return false;
        } else if (line.tag == "common") {
            // `pages` starts at 1, so a common line without that key still demands a page line at
            // the end.
            long long w = 0, h = 0, pages = 1;
            if (!r.number("lineHeight", out.lineHeight) || !r.optionalNumber("base", out.base) ||
                !r.integer("scaleW", w, false) || !r.integer("scaleH", h, false) ||
                !r.integer("pages", pages, false)) {
                return false;
            }
            if (out.lineHeight < 0 || pages < 0 || pages > 256) {
                error = "line " + std::to_string(number) + ": impossible lineHeight or page count";
                return false;
            }
            out.scaleW = static_cast<int>(w);
            out.scaleH = static_cast<int>(h);
            pageCount = static_cast<int>(pages);
            haveCommon = true;
        } else if (line.tag == "page") {
            long long id = 0;
            if (!r.integer("id", id)) return false;
            std::string file = r.text("file");
            if (id < 0 || id > 255 || file.empty()) {
                error = "line " + std::to_string(number) + ": a page needs an id 0..255 and a file";
                return false;
            }
            // Pages may come in any order. If id 2 comes first the list grows to three entries
            // with 0 and 1 empty, and the check after the loop reports those still unfilled.
            if (out.pages.size() <= static_cast<std::size_t>(id))
                out.pages.resize(static_cast<std::size_t>(id) + 1);
            out.pages[static_cast<std::size_t>(id)] = file;
        } else if (line.tag == "char") {
            long long id = 0, page = 0;
            BitmapGlyph g;
            float x = 0, y = 0, w = 0, h = 0;
            if (!r.integer("id", id) || !r.number("x", x) || !r.number("y", y) ||
                !r.number("width", w) || !r.number("height", h) ||
                !r.optionalNumber("xoffset", g.xOffset) ||
                !r.optionalNumber("yoffset", g.yOffset) || !r.number("xadvance", g.xAdvance) ||
                !r.integer("page", page, false)) {
                return false;
            }
            if (id < 0 || w < 0 || h < 0 || page < 0 || page > 255) {
                error = "line " + std::to_string(number) +
                        ": negative glyph id or size, or a page outside 0..255";
                return false;
            }
            g.id = static_cast<std::uint32_t>(id);
            g.source = Rect(x, y, w, h);
            g.page = static_cast<int>(page);
            // A later char line with the same id replaces the earlier one.
            out.glyphs[g.id] = g;
        } else if (line.tag == "kerning") {
            long long first = 0, second = 0;
            float amount = 0;
            if (!r.integer("first", first) || !r.integer("second", second) ||
                !r.number("amount", amount))
                return false;
            out.kernings[kerningKey(static_cast<std::uint32_t>(first),
                                    static_cast<std::uint32_t>(second))] = amount;
        }
        // "chars", "kernings" and tags we do not know only announce or decorate; skip them.
    }
    if (!haveCommon) {
        error = "no 'common' line (lineHeight)";
        return false;
    }
    // A font that declares pages=0 may have no page lines, but then any glyph in it fails the page
    // check below.
    if (out.pages.empty() && pageCount > 0) {
        error = "no 'page' line";
        return false;
    }
    for (std::size_t i = 0; i < out.pages.size(); ++i) {
        if (out.pages[i].empty()) {
            error = "page " + std::to_string(i) + " has no file";
            return false;
        }
    }
    // Done after the loop because a char line may come before the line of its page.
    for (const auto& [id, g] : out.glyphs) {
        if (g.page >= static_cast<int>(out.pages.size())) {
            error = "glyph " + std::to_string(id) + " is on page " + std::to_string(g.page) +
                    ", which the font lacks";
            return false;
        }
    }
    return true;
}

void layoutText(const BitmapFontData& font, const std::string& utf8, std::vector<GlyphQuad>& out,
                Size& contentSize) {
    out.clear();
    float pen = 0;
    float widest = 0;
    int line = 0;
    // 0 means there is no left neighbour to kern against, as at the start of each line.
    std::uint32_t previous = 0;
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::uint32_t cp = nextCodepoint(utf8, i);
        if (cp == '\n') {
            widest = std::fmax(widest, pen);
            pen = 0;
            ++line;
            previous = 0;
            continue;
        }
        const BitmapGlyph* g = font.glyph(cp);
        // A skipped character leaves `previous` alone, so the glyphs on either side of it are
        // kerned as neighbours.
        if (g == nullptr) continue;
        if (previous != 0) pen += font.kerning(previous, cp);
        float lineTop =
            -static_cast<float>(line) * font.lineHeight;  // shifted up below, once lines are known
        GlyphQuad q;
        q.codepoint = cp;
        q.page = g->page;
        q.source = g->source;
        // With lineHeight 20, yOffset 3 and height 10, a glyph on the second line gets y = -20 - 3
        // - 10 = -33. Two lines are 40 high, so the final shift makes it 7, and its top, 17, lies
        // 3 below that line's top at 20.
        q.rect = Rect(pen + g->xOffset, lineTop - g->yOffset - g->source.size.height,
                      g->source.size.width, g->source.size.height);
        out.push_back(q);
        pen += g->xAdvance;
        previous = cp;
    }
    // The last line has no newline to record its width. Widths come from pen advances, not from
    // the quads' edges.
    widest = std::fmax(widest, pen);
    // Lines are one more than newlines, so empty text is still one line high and a trailing
    // newline adds another.
    float height = static_cast<float>(line + 1) * font.lineHeight;
    // The first line's top is the top of the content.
    for (GlyphQuad& q : out) q.rect.origin.y += height;
    contentSize = Size(widest, height);
}

}  // namespace rt
