#pragma once

#include <string>

#include "services/Log.h"
#include "services/MemoryStore.h"

namespace rt {

// Settings kept in a small JSON object file, e.g. {"UserConsent": true, "level": 2}.
//
// Every set and every flush rewrites the whole file atomically (temporary file in the same
// folder, fsync, rename over the old file, fsync the folder), so a crash at any moment leaves
// either the old or the new file, never a torn one. A missing file is an empty store. A damaged
// or unreadable file is logged as an error and read as empty; it is kept as "<path>.damaged"
// when the first write replaces it, so saved progress can still be recovered by hand.
class FileStore : public MemoryStore {
public:
    FileStore(std::string path, Log& log);
    ~FileStore() override = default;

    FileStore(const FileStore&) = delete;
    FileStore& operator=(const FileStore&) = delete;

    void setBool(const std::string& key, bool value) override;
    void setInt(const std::string& key, int value) override;
    void flush() override;

    const std::string& path() const { return m_path; }
    // The file existed but could not be read as a store.
    bool loadedDamaged() const { return m_damaged; }

    // The exact file contents for the current values (keys sorted, one per line).
    std::string serialize() const;
    // Strict parser for the subset the store writes; false (with a reason) on anything else.
    static bool parse(const std::string& text, MemoryStore& into, std::string& error);

protected:
    // Runs after the temporary file is written and synced, just before the rename. Returning
    // false abandons the write there, which lets tests stand in for a crash at the worst moment.
    virtual bool beforeRename() { return true; }

private:
    void load();
    bool save();

    std::string m_path;
    Log& m_log;
    bool m_damaged = false;
};

}  // namespace rt
