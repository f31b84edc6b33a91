#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "runtime/render/Image.h"
#include "runtime/resources/AssetSource.h"

namespace rt {

// Reads and decodes pictures on worker threads before anyone asks for them, so that a scene
// being built finds most of its pictures ready. It changes nothing anyone sees: a picture asked
// for is the same bytes, with the same error, whether it came from here or was decoded on the spot,
// and only the thread that asks ever reports or uses a result.
class DecodeAhead {
public:
    DecodeAhead(std::shared_ptr<const AssetSource> files, int threads);
    ~DecodeAhead();
    DecodeAhead(const DecodeAhead&) = delete;
    DecodeAhead& operator=(const DecodeAhead&) = delete;

    // Queues the path unless it is queued or decoded already.
    void enqueue(const std::string& path, unsigned epoch);
    // The result for a queued path, waiting while a worker decodes it; false when the path was
    // never queued or no worker has started it (it is then dropped: the caller decodes it).
    bool take(const std::string& path, Image& image, std::string& error, bool& ok);
    // Forgets every result not taken since before `epoch`, and the queue of those not started.
    void dropOlderThan(unsigned epoch);

    // The one way a picture file is read and decoded, here and on the asking thread alike.
    static bool decodeFile(const AssetSource& files, const std::string& path, Image& image,
                           std::string& error);

private:
    struct Job {
        std::string path;
        unsigned epoch = 0;
        bool started = false;
        bool done = false;
        bool ok = false;
        Image image;
        std::string error;
    };

    void work();

    std::shared_ptr<const AssetSource> m_files;
    std::mutex m_mutex;
    std::condition_variable m_wake;  // a job was queued, or the workers must stop
    std::condition_variable m_done;  // a job finished
    std::deque<std::shared_ptr<Job>> m_queue;
    std::unordered_map<std::string, std::shared_ptr<Job>> m_jobs;
    bool m_stop = false;
    std::vector<std::thread> m_workers;
};

}  // namespace rt
