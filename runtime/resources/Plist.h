#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/base/Geometry.h"

namespace rt {

// One value of an XML property list. Accessors never fail: asking a value for a kind it does not
// hold gives the fallback (or an empty string, array, dict or byte block).
class PlistValue {
public:
    enum class Type { None, Dict, Array, String, Integer, Real, Bool, Data, Date };
    using Dict = std::map<std::string, PlistValue>;
    using Array = std::vector<PlistValue>;

    PlistValue() = default;
    static PlistValue makeDict(Dict entries);
    static PlistValue makeArray(Array items);
    static PlistValue makeString(std::string text);
    static PlistValue makeInteger(std::int64_t value);
    static PlistValue makeReal(double value);
    static PlistValue makeBool(bool value);
    static PlistValue makeData(std::vector<std::uint8_t> bytes);
    static PlistValue makeDate(std::string text);

    Type type() const { return m_type; }
    bool isDict() const { return m_type == Type::Dict; }
    bool isArray() const { return m_type == Type::Array; }
    bool isString() const { return m_type == Type::String; }
    bool isNumber() const { return m_type == Type::Integer || m_type == Type::Real; }

    // The entry of a dict, or nullptr when this is not a dict or the key is absent.
    const PlistValue* find(const std::string& key) const;

    // Integers and reals alike (files mix them freely), and strings that hold a whole number.
    double number(double fallback) const;
    std::int64_t integer(std::int64_t fallback) const;
    // Strings and dates; empty for anything else.
    const std::string& string() const;
    // <true/> and <false/>, integers (non-zero is true) and the strings "true"/"false".
    bool boolean(bool fallback) const;
    const Array& array() const;
    const Dict& dict() const;
    const std::vector<std::uint8_t>& data() const;

    // Shorthands for the common "entry of a dict as a number/string" look-ups.
    double numberAt(const std::string& key, double fallback) const;
    const std::string& stringAt(const std::string& key) const;
    bool booleanAt(const std::string& key, bool fallback) const;

private:
    Type m_type = Type::None;
    std::int64_t m_integer = 0;
    double m_real = 0;
    bool m_bool = false;
    std::string m_string;
    std::vector<std::uint8_t> m_data;
    Array m_array;
    Dict m_dict;
};

// Parses an XML property list. On failure `error` says what is wrong and where.
bool parsePlist(const std::string& xml, PlistValue& out, std::string& error);

// Standard base64 with whitespace allowed anywhere; false on any other stray character.
bool decodeBase64(const std::string& text, std::vector<std::uint8_t>& out);

// "{x,y}", "{w,h}" and "{{x,y},{w,h}}", spaces allowed around every part.
bool parsePointString(const std::string& text, Vec2& out);
bool parseSizeString(const std::string& text, Size& out);
bool parseRectString(const std::string& text, Rect& out);

}  // namespace rt
