#pragma once

#include <string>

#include "runtime/services/Log.h"
#include "runtime/services/MemoryStore.h"

namespace web {

// The game's settings in the browser's localStorage, as one value under "orvantide.store" in the
// file store's JSON form ({"UserConsent": true, "level": 2}). Read at start; written whole at
// every set and flush (one localStorage write is atomic). A damaged value is reported, kept as
// "orvantide.store.damaged" and read as empty.
class LocalStorageStore : public rt::MemoryStore {
public:
    static constexpr const char* kKey = "orvantide.store";

    explicit LocalStorageStore(rt::Log& log);

    void setBool(const std::string& key, bool value) override;
    void setInt(const std::string& key, int value) override;
    void flush() override;
    void erase(const std::string& key) override;

    std::string serialize() const;

private:
    rt::Log& m_log;
    bool m_loading = false;  // reading the saved value back is not a write
};

}  // namespace web
