#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace rt {

// A small XML reader for the files the game loads (property lists): elements, attributes skipped,
// character data with the predefined and numeric entities decoded, CDATA sections, comments,
// processing instructions and a DOCTYPE (with an internal subset) skipped. Namespaces, external
// entities and encodings other than UTF-8 are not understood; nothing is ever fetched.
class XmlDocument {
public:
    struct Node {
        bool element = false;  // false: character data
        std::string name;      // element name
        std::string text;      // character data
        std::vector<Node> children;
    };

    // False with the byte offset of the fault and what it is.
    bool parse(const std::string& xml, std::string& error);
    // The one top-level element.
    const Node& root() const { return m_root; }

private:
    Node m_root;
};

}  // namespace rt
