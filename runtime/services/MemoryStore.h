#pragma once

#include <map>
#include <string>

#include "runtime/services/KeyValueStore.h"

namespace rt {

// Settings held in memory for one run. Bools and ints share one namespace of keys: reading a key
// with the other type converts it (an int reads as bool value != 0, a bool reads as int 0 / 1).
class MemoryStore : public KeyValueStore {
public:
    struct Value {
        bool isBool = false;
        int number = 0;  // 0 / 1 for bools

        bool operator==(const Value&) const = default;
    };

    bool getBool(const std::string& key, bool fallback = false) override;
    int getInt(const std::string& key, int fallback = 0) override;
    bool contains(const std::string& key) override { return m_values.count(key) != 0; }
    void setBool(const std::string& key, bool value) override;
    void setInt(const std::string& key, int value) override;
    void flush() override {}
    void erase(const std::string& key) override { m_values.erase(key); }

    // Sorted by key, which is the order a file store writes them in.
    const std::map<std::string, Value>& values() const { return m_values; }

protected:
    void clearValues() { m_values.clear(); }

private:
    std::map<std::string, Value> m_values;
};

}  // namespace rt
