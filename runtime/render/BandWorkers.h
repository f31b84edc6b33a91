#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace rt::raster {

// A fixed set of threads that share out numbered jobs with the thread that hands them over: every
// job runs exactly once, on one of them, and run() returns when all are done. Made for work a
// frame at a time: between frames the workers wait a short while awake, then sleep.
//
// Where the platform has no threads (a web build without them) it asks for none and every job
// runs on the calling thread.
class BandWorkers {
public:
    // `threads` in all, counting the caller: 0 or 1 start no thread.
    explicit BandWorkers(int threads);
    ~BandWorkers();
    BandWorkers(const BandWorkers&) = delete;
    BandWorkers& operator=(const BandWorkers&) = delete;

    // Threads taking part, the caller included; job slots run from 0 to threads() - 1.
    int threads() const { return static_cast<int>(m_workers.size()) + 1; }

    // Calls job(index, slot) for every index from 0 to count - 1, each exactly once. No two jobs
    // run at the same time with the same slot, so a slot can own scratch memory.
    void run(int count, const std::function<void(int index, int slot)>& job);

private:
    void work(int slot);
    void loop(int slot);

    std::vector<std::thread> m_workers;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::atomic<std::uint64_t> m_generation{0};
    std::atomic<int> m_next{0};
    std::atomic<int> m_busy{0};  // workers still on the current generation
    const std::function<void(int, int)>* m_job = nullptr;
    int m_count = 0;
    bool m_stop = false;
};

}  // namespace rt::raster
