/*
 * Reads go through find, so asking for an absent key returns the fallback without adding an entry,
 * while a set replaces both the number and the type tag of its key.
 */
#include "runtime/services/MemoryStore.h"

namespace rt {

bool MemoryStore::getBool(const std::string& key, bool fallback) {
    auto it = m_values.find(key);
    return it == m_values.end() ? fallback : it->second.number != 0;
}

int MemoryStore::getInt(const std::string& key, int fallback) {
    auto it = m_values.find(key);
    return it == m_values.end() ? fallback : it->second.number;
}

void MemoryStore::setBool(const std::string& key, bool value) {
    m_values[key] = Value{true, value ? 1 : 0};
}

void MemoryStore::setInt(const std::string& key, int value) {
    m_values[key] = Value{false, value};
}

}  // namespace rt
