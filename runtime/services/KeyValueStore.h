#pragma once

#include <string>

namespace rt {

// Persistent settings. An absent key reads as false / 0 (or the given default).
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    virtual bool getBool(const std::string& key, bool fallback = false) = 0;
    virtual int getInt(const std::string& key, int fallback = 0) = 0;
    // Whether the key holds a value at all, so a first value can be told from a chosen one.
    virtual bool contains(const std::string& key) = 0;
    virtual void setBool(const std::string& key, bool value) = 0;
    virtual void setInt(const std::string& key, int value) = 0;
    virtual void flush() = 0;
    // The key reads as absent again, written like a set. It is the one way down for a key kept
    // rising: a grown-up starting the game over.
    virtual void erase(const std::string& key) = 0;
    // An int setting that only ever grows (progress): where copies of the program that share the
    // settings merge their writes, the larger value wins. A store of one program ignores it.
    virtual void keepRising(const std::string& /*key*/) {}
};

}  // namespace rt
