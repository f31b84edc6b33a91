/*
 * Decodes PNG files on worker threads ahead of need and hands each result over by path. enqueue()
 * puts a shared job in both the path map and the queue; work() pops it, decodes without the lock
 * and publishes the result under it. take() removes the job from the map, then returns the result,
 * waits for a running decode, or returns false so that the caller decodes. m_mutex guards the map,
 * the queue and the jobs' changing fields, while m_bytes counts the pixels decoded but not yet
 * taken.
 */
#include "runtime/resources/DecodeAhead.h"

#include <algorithm>

#include "runtime/resources/PngCodec.h"
#include "runtime/resources/PngDecoder.h"

namespace rt {

DecodeAhead::DecodeAhead(std::shared_ptr<const AssetSource> files, int threads,
                         std::shared_ptr<DecodedBytes> bytes)
    : m_files(std::move(files)), m_bytes(std::move(bytes)) {
    for (int i = 0; i < threads; ++i) m_workers.emplace_back([this] { work(); });
}

DecodeAhead::~DecodeAhead() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the mutex, so a worker about to sleep cannot miss the wake-up. Workers finish
        // the decode in hand, and jobs still queued are dropped.
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_workers) t.join();
}

bool DecodeAhead::decodeFile(const AssetSource& files, const std::string& path, Image& image,
                             std::string& error, const AdmitPicture& admit,
                             std::uint32_t& claimedWidth, std::uint32_t& claimedHeight) {
    claimedWidth = claimedHeight = 0;
    std::vector<std::uint8_t> bytes;
    if (!files.read(path, bytes)) {
        error = AssetSource::isSafePath(path) ? "file not found or unreadable"
                                              : "path outside the asset folder";
        return false;
    }
    // `admit` is asked only about a readable size within kMaxPngSide; anything else goes straight
    // to decodePng, which decides the outcome.
    if (readPngSize(bytes.data(), bytes.size(), claimedWidth, claimedHeight) && admit &&
        claimedWidth <= kMaxPngSide && claimedHeight <= kMaxPngSide &&
        !admit(claimedWidth, claimedHeight, error))
        return false;
    return decodePng(bytes.data(), bytes.size(), image, error);
}

void DecodeAhead::enqueue(const std::string& path, unsigned epoch) {
    if (m_workers.empty()) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto known = m_jobs.find(path);
        if (known != m_jobs.end()) {
            // A known path is not queued twice, only kept longer: queued at epoch 3 and asked for
            // again at 5, it survives dropOlderThan(5).
            known->second->epoch = std::max(known->second->epoch, epoch);
            return;
        }
        auto job = std::make_shared<Job>();
        job->path = path;
        job->epoch = epoch;
        m_jobs[path] = job;
        m_queue.push_back(std::move(job));
    }
    m_wake.notify_one();
}

bool DecodeAhead::take(const std::string& path, Image& image, std::string& error, bool& ok,
                       std::uint32_t& claimedWidth, std::uint32_t& claimedHeight) {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto found = m_jobs.find(path);
    if (found == m_jobs.end()) return false;
    std::shared_ptr<Job> job = found->second;
    m_jobs.erase(found);
    if (!job->started) {
        // Decoding it here is no slower than waiting for a worker to pick it up.
        for (auto it = m_queue.begin(); it != m_queue.end(); ++it) {
            if (*it == job) {
                m_queue.erase(it);
                break;
            }
        }
        return false;
    }
    if (job->done) {
        // Must come before the image is moved out below, while its size still gives the bytes to
        // subtract.
        if (job->counted) m_bytes->removeAhead(job->image.rgba.size());
    } else {
        job->abandoned = true;  // the asker counts the pixels it takes
        // Waiting releases the mutex, which the worker needs to publish its result.
        m_done.wait(lock, [&] { return job->done; });
    }
    if (job->skipped) return false;
    claimedWidth = job->claimedWidth;
    claimedHeight = job->claimedHeight;
    image = std::move(job->image);
    error = std::move(job->error);
    ok = job->ok;
    return true;
}

void DecodeAhead::dropOlderThan(unsigned epoch) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_jobs.begin(); it != m_jobs.end();) {
        // A job a worker holds finishes into nothing: only the map and the queue know it.
        if (it->second->epoch < epoch) {
            Job& job = *it->second;
            if (job.counted) m_bytes->removeAhead(job.image.rgba.size());
            job.counted = false;
            job.abandoned = true;
            it = m_jobs.erase(it);
        } else {
            ++it;
        }
    }
    // Queue and map share the same Job objects, so this test drops the same unstarted jobs as the
    // loop above and keeps the rest in order.
    std::deque<std::shared_ptr<Job>> kept;
    for (auto& job : m_queue) {
        if (job->epoch >= epoch) kept.push_back(std::move(job));
    }
    m_queue.swap(kept);
}

void DecodeAhead::work() {
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [&] { return m_stop || !m_queue.empty(); });
            if (m_stop) return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
            // Set under the same lock as the pop, so take() finds an unstarted job still in the
            // queue.
            job->started = true;
        }
        Image image;
        std::string error;
        // Room for the pixels is taken before they are decoded; past the budget the picture is
        // left to the asker, who refuses it or finds room.
        std::size_t reserved = 0;
        bool skipped = false;
        std::uint32_t claimedWidth = 0, claimedHeight = 0;
        const bool ok = decodeFile(
            *m_files, job->path, image, error,
            [&](std::uint32_t w, std::uint32_t h, std::string&) {
                // Four bytes a pixel, widened before multiplying: 1024 by 512 needs 2,097,152
                // bytes.
                const std::size_t need = static_cast<std::size_t>(w) * h * 4;
                if (!m_bytes->tryAddAhead(need)) {
                    skipped = true;
                    return false;
                }
                reserved = need;
                return true;
            },
            claimedWidth, claimedHeight);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // The reservation becomes the pixels themselves: the same bytes, or none when the
            // result is not kept or the decoding failed.
            const bool keep = !job->abandoned && !skipped;
            // An abandoned 100 by 50 picture goes from 20,000 reserved bytes to 0.
            m_bytes->resizeAhead(reserved, keep ? image.rgba.size() : 0);
            job->counted = keep;
            job->skipped = skipped;
            job->claimedWidth = claimedWidth;
            job->claimedHeight = claimedHeight;
            job->image = std::move(image);
            job->error = std::move(error);
            job->ok = ok;
            job->done = true;
        }
        // Callers waiting for different jobs share m_done, so all are woken and each checks its
        // own job.
        m_done.notify_all();
    }
}

}  // namespace rt
