#pragma once

#include <string>

namespace rt {

// Persistent settings. An absent key reads as false / 0 (or the given default).
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    virtual bool getBool(const std::string& key, bool fallback = false) = 0;
    virtual int getInt(const std::string& key, int fallback = 0) = 0;
    virtual void setBool(const std::string& key, bool value) = 0;
    virtual void setInt(const std::string& key, int value) = 0;
    virtual void flush() = 0;
};

}  // namespace rt
