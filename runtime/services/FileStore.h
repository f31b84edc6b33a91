#pragma once

#include <sys/types.h>

#include <ctime>
#include <string>

#include "runtime/services/Log.h"
#include "runtime/services/MemoryStore.h"

namespace rt {

// Settings kept in a small JSON object file, e.g. {"UserConsent": true, "level": 2}.
//
// Every set and every flush rewrites the whole file atomically: a temporary file of this writer's
// own, created exclusively in the same folder without following links, is written, synced and
// renamed over the old file, under a lock ("<path>.lock") that keeps two running copies of the
// game from writing at once. A crash at any moment leaves either the old or the new file, never
// a torn one; the last complete write wins. Loading removes only temporary files old enough to
// be a dead writer's.
//
// A missing file is an empty store. A file that was read and does not parse (or is too big to
// be a store) is logged as an error and read as empty; it is kept as "<path>.damaged" when the
// first write replaces it, so saved progress can still be recovered by hand. A path that cannot
// be read at all (no permission, a folder, a FIFO, a device) is reported and left alone: the
// store then keeps its settings in memory for the run. Keys round-trip byte for byte, UTF-8 or
// not; a leading byte-order mark is accepted.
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
    // The file was read but is not a store; it is moved aside at the first write.
    bool loadedDamaged() const { return m_damaged; }
    // The path could not be read, so nothing is ever written to it in this run.
    bool memoryOnly() const { return m_unavailable; }

    // The exact file contents for the current values (keys sorted, one per line).
    std::string serialize() const { return serialize(*this); }
    static std::string serialize(const MemoryStore& values);
    // Strict parser for the subset the store writes; false (with a reason) on anything else.
    static bool parse(const std::string& text, MemoryStore& into, std::string& error);

protected:
    // Runs after the temporary file is written and synced, just before the rename. Returning
    // false abandons the write there, which lets tests stand in for a crash at the worst moment.
    virtual bool beforeRename() { return true; }
    // The temporary file's name for this try of a write (a name already taken is skipped).
    virtual std::string temporaryName(unsigned attempt) const;

private:
    // What identifies the damaged file that was read, so only that one is moved aside.
    struct FileIdentity {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = 0;
        time_t modified = 0;
    };

    void load();
    void removeStaleTemporaries();
    void unavailable(const std::string& why);
    void keepDamagedFile();
    bool save();

    std::string m_path;
    Log& m_log;
    bool m_damaged = false;
    bool m_unavailable = false;
    bool m_reportedUnsaved = false;
    FileIdentity m_damagedFile;
};

}  // namespace rt
