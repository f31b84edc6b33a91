#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "runtime/render/Image.h"
#include "runtime/resources/AssetSource.h"

namespace rt {

// Bytes of decoded pixels held, by the cache's pictures and by results decoded ahead and not yet
// taken, and the most held at once; counted from any thread. Under a budget, what is decoded
// ahead has a quarter of it and the cache's pictures the rest, so that neither can crowd the
// other out and the two together never pass it.
class DecodedBytes {
public:
    void add(std::size_t n) {
        std::lock_guard<std::mutex> lock(m_mutex);
        grow(n);
    }
    void remove(std::size_t n) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_now -= n;
    }
    // Room for n more decoded ahead, if that stays within its share; the same taken back.
    bool tryAddAhead(std::size_t n) {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_budget != 0 && (n > aheadShare() || m_ahead > aheadShare() - n)) return false;
        m_ahead += n;
        grow(n);
        return true;
    }
    void removeAhead(std::size_t n) { resizeAhead(n, 0); }
    // A reservation made with tryAddAhead that turned out to hold `to` bytes (never more: a
    // decoded picture is the size its header claimed).
    void resizeAhead(std::size_t from, std::size_t to) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ahead = m_ahead - from + to;
        m_now = m_now - from;
        grow(to);
    }
    std::size_t peak() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_peak;
    }
    // The most that may be held at once; 0 for no limit.
    void setBudget(std::size_t n) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_budget = n;
    }
    std::size_t budget() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_budget;
    }
    // What the cache's own pictures may hold; 0 for no limit.
    std::size_t cacheShare() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_budget - aheadShare();
    }

private:
    std::size_t aheadShare() const { return m_budget / 4; }
    void grow(std::size_t n) {
        m_now += n;
        if (m_now > m_peak) m_peak = m_now;
    }

    mutable std::mutex m_mutex;
    std::size_t m_now = 0;
    std::size_t m_ahead = 0;
    std::size_t m_peak = 0;
    std::size_t m_budget = 0;
};

// The size a picture file's header claims, seen before it is decoded: `admit` may refuse it (with
// the reason in `error`), and then nothing is allocated for its pixels.
using AdmitPicture =
    std::function<bool(std::uint32_t width, std::uint32_t height, std::string& error)>;

// Reads and decodes pictures on worker threads before anyone asks for them, so that a scene
// being built finds most of its pictures ready. It changes nothing anyone sees: a picture asked
// for is the same bytes, with the same error, whether it came from here or was decoded on the spot,
// and only the thread that asks ever reports or uses a result.
class DecodeAhead {
public:
    DecodeAhead(std::shared_ptr<const AssetSource> files, int threads,
                std::shared_ptr<DecodedBytes> bytes);
    ~DecodeAhead();
    DecodeAhead(const DecodeAhead&) = delete;
    DecodeAhead& operator=(const DecodeAhead&) = delete;

    // Queues the path unless it is queued or decoded already; a path queued in an earlier epoch
    // and not yet started counts as queued now, so that it is not dropped as stale.
    void enqueue(const std::string& path, unsigned epoch);
    // The result for a queued path, waiting while a worker decodes it, with the size its header
    // claims (0 x 0 without one); false when the path was never queued, no worker has started it
    // or it did not fit in the budget (it is then dropped: the caller decodes it).
    bool take(const std::string& path, Image& image, std::string& error, bool& ok,
              std::uint32_t& claimedWidth, std::uint32_t& claimedHeight);
    // Forgets every result not taken since before `epoch`, and the queue of those not started.
    void dropOlderThan(unsigned epoch);

    // The one way a picture file is read and decoded, here and on the asking thread alike. The
    // size its header claims is given back and, unless past the largest side read at all (the
    // decoder's refusal says so), shown to `admit` first.
    static bool decodeFile(const AssetSource& files, const std::string& path, Image& image,
                           std::string& error, const AdmitPicture& admit,
                           std::uint32_t& claimedWidth, std::uint32_t& claimedHeight);

private:
    struct Job {
        std::string path;
        unsigned epoch = 0;
        bool started = false;
        bool done = false;
        bool counted = false;    // its pixels are in the byte count until taken or dropped
        bool abandoned = false;  // taken before it was done, or dropped: not counted when done
        bool skipped = false;    // past the budget: left for the asker to decode, or refuse
        bool ok = false;
        std::uint32_t claimedWidth = 0, claimedHeight = 0;
        Image image;
        std::string error;
    };

    void work();

    std::shared_ptr<const AssetSource> m_files;
    std::shared_ptr<DecodedBytes> m_bytes;
    std::mutex m_mutex;
    std::condition_variable m_wake;  // a job was queued, or the workers must stop
    std::condition_variable m_done;  // a job finished
    std::deque<std::shared_ptr<Job>> m_queue;
    std::unordered_map<std::string, std::shared_ptr<Job>> m_jobs;
    bool m_stop = false;
    std::vector<std::thread> m_workers;
};

}  // namespace rt
