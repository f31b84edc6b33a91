#include "runtime/render/BandWorkers.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rt::raster {

namespace {

// About a tenth of a millisecond of polling before a worker sleeps: long enough to stay awake
// across the game logic between two frames, short enough not to hold a core for nothing.
constexpr int kSpins = 4000;

inline void relax() {
#if defined(__SSE2__)
    _mm_pause();
#else
    std::this_thread::yield();
#endif
}

}  // namespace

BandWorkers::BandWorkers(int threads) {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    threads = 1;
#endif
    for (int slot = 1; slot < threads; ++slot) m_workers.emplace_back([this, slot] { loop(slot); });
}

BandWorkers::~BandWorkers() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_generation.fetch_add(1, std::memory_order_release);
    }
    m_wake.notify_all();
    for (std::thread& t : m_workers) t.join();
}

void BandWorkers::run(int count, const std::function<void(int, int)>& job) {
    if (m_workers.empty() || count <= 1) {
        for (int i = 0; i < count; ++i) job(i, 0);
        return;
    }
    m_job = &job;
    m_count = count;
    m_next.store(0, std::memory_order_relaxed);
    m_busy.store(static_cast<int>(m_workers.size()), std::memory_order_relaxed);
    {
        // Under the lock, so that a worker about to sleep cannot miss the new generation.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_generation.fetch_add(1, std::memory_order_release);
    }
    m_wake.notify_all();
    work(0);
    for (int i = 0; i < kSpins && m_busy.load(std::memory_order_acquire) != 0; ++i) relax();
    if (m_busy.load(std::memory_order_acquire) != 0) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [this] { return m_busy.load(std::memory_order_acquire) == 0; });
    }
    m_job = nullptr;
}

void BandWorkers::work(int slot) {
    for (;;) {
        const int i = m_next.fetch_add(1, std::memory_order_relaxed);
        if (i >= m_count) return;
        (*m_job)(i, slot);
    }
}

void BandWorkers::loop(int slot) {
    std::uint64_t seen = 0;
    for (;;) {
        for (int i = 0; i < kSpins && m_generation.load(std::memory_order_acquire) == seen; ++i)
            relax();
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [&] { return m_generation.load(std::memory_order_acquire) != seen; });
            if (m_stop) return;
            seen = m_generation.load(std::memory_order_acquire);
        }
        work(slot);
        if (m_busy.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done.notify_one();
        }
    }
}

}  // namespace rt::raster
