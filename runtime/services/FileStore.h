#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstddef>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "runtime/services/Log.h"
#include "runtime/services/MemoryStore.h"

namespace rt {

// Settings kept in a small JSON object file, e.g. {"UserConsent": true, "level": 2}.
//
// Every set writes the file atomically: a temporary file of this writer's own, created
// exclusively beside the file without following links, is written, synced and renamed over the
// old file, under a lock ("<file>.lock") that keeps two running copies of the game from writing
// at once. A crash at any moment leaves either the old or the new file, never a torn one. Under
// the lock a write reads the file again and changes only the keys this copy set since its last
// write, so what another copy saved meanwhile stays; a key declared with keepRising() never falls
// there (the larger value wins), and the values read back are taken into memory. A flush writes
// only what a set could not.
//
// A write that finds the lock taken does not wait on the caller's thread: it is handed to a
// writer thread of the store's own, which waits for the lock (a copy stopped in a debugger does
// not stop this one for good: after kLockWaitSeconds it writes without it) and always writes the
// latest values; the destructor waits for that write. The store is used from one thread.
//
// A missing file is an empty store. A file that was read and does not parse (or is over
// kMaxFileBytes) is logged as an error and read as empty; the write that replaces it first keeps
// it as "<file>.damaged" (or "<file>.damaged.N" when that name is taken by something that is not
// a plain file), and is refused when it cannot keep it. A path that cannot be read at all (no
// permission, a folder, a FIFO, a device) is reported and left alone: the store then keeps its
// settings in memory for the run. A link is followed: the file it names is read and replaced, and
// a link that names nothing is not written. A set that would make the file pass kMaxFileBytes is
// refused with an error (the value is kept in memory for the run), as is a write the system does
// not let grow the file (a file size limit: the store ignores SIGXFSZ so that it is an error, not
// the end of the program). Temporary files are named "<file>.tmp.<pid>.<n>"; those of a writer
// that is no longer running are removed at the next launch or write, and no other name is ever
// touched. Keys round-trip byte for byte, UTF-8 or not; a leading byte-order mark is accepted.
class FileStore : public MemoryStore {
public:
    static constexpr std::size_t kMaxFileBytes = 64 * 1024;
    static constexpr double kLockWaitSeconds = 2;

    FileStore(std::string path, Log& log);
    ~FileStore() override;

    FileStore(const FileStore&) = delete;
    FileStore& operator=(const FileStore&) = delete;

    bool getBool(const std::string& key, bool fallback = false) override;
    int getInt(const std::string& key, int fallback = 0) override;
    bool contains(const std::string& key) override;
    void setBool(const std::string& key, bool value) override;
    void setInt(const std::string& key, int value) override;
    void flush() override;
    void keepRising(const std::string& key) override;
    // Leaves the file without the key whatever another copy saved, rising or not.
    void erase(const std::string& key) override;

    // Waits until a write that was waiting for the lock is done (at most about
    // kLockWaitSeconds).
    void finishWrites();

    const std::string& path() const { return m_path; }
    // The file was read but is not a store; it is moved aside at the first write.
    bool loadedDamaged() const { return m_damaged; }
    // The path could not be read, so nothing is ever written to it in this run.
    bool memoryOnly() const { return m_unavailable; }

    // The exact file contents for the current values (keys sorted, one per line).
    std::string serialize() const;
    static std::string serialize(const MemoryStore& values);
    // Strict parser for the subset the store writes; false (with a reason) on anything else.
    static bool parse(const std::string& text, MemoryStore& into, std::string& error);

protected:
    // Runs after the temporary file is written and synced, just before the rename. Returning
    // false abandons the write there, which lets tests stand in for a crash at the worst moment.
    virtual bool beforeRename() { return true; }
    // The temporary file's name beside `file` for this try of a write (a name already taken is
    // skipped).
    virtual std::string temporaryName(const std::string& file, unsigned attempt) const;

private:
    enum class Outcome { Written, Failed, LockTaken };

    void load();
    void removeDeadTemporaries(const std::string& file);
    void unavailable(const std::string& why);
    bool keepDamagedFile(const std::string& file);
    void changed(const std::string& key, Value value);
    void requestWrite();
    Outcome write(bool waitForLock);
    void writerLoop();
    // The writer thread's messages, told on the caller's thread so a log never sees two threads.
    void report(LogLevel level, const std::string& text);
    void tellReports();

    std::string m_path;
    Log& m_log;
    bool m_damaged = false;
    bool m_unavailable = false;
    bool m_reportedUnsaved = false;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::map<std::string, Value> m_unwritten;  // set here, not yet in the file
    std::set<std::string> m_erasing;           // erased here, maybe still in the file
    std::set<std::string> m_rising;
    std::set<std::string> m_refused;  // too big to save; kept in memory only
    std::vector<std::pair<LogLevel, std::string>> m_reports;
    unsigned long m_changes = 0;         // sets so far
    unsigned long m_changesWritten = 0;  // sets the last write took in
    std::thread m_writer;
    bool m_writerHasWork = false;
    bool m_stopping = false;
};

}  // namespace rt
