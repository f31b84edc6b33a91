// Kills processes that are saving settings, over and over, and checks after each kill that the
// store file still reads whole: the last complete write, never a torn or lost one.
//
//   store_kill_bench [KILLS] [FOLDER]     (default 1000 kills, a fresh folder under /tmp)
//
// Each round starts one writer, or two writers sharing the file (a child double-clicking the
// launcher), lets them save in a loop for a random few milliseconds, kills them with SIGKILL and
// reads the file. Every writer saves its own key and raises a shared "level" from what it knows:
// no key once in the file may go (another copy's write keeps it) and the level never falls.
// Prints the rounds, the kills, the stores found damaged, the settings lost and the temporary
// files left behind (all but the first must be 0).
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <set>
#include <string>

#include "runtime/services/FileStore.h"
#include "runtime/services/Log.h"

namespace {

class QuietLog : public rt::Log {
public:
    void write(rt::LogLevel level, const std::string& text) override {
        if (level == rt::LogLevel::Error) last = text;
    }
    std::string last;
};

// Saves for ever, far more often than the game does: consent once, then the level one higher
// than it knows and a counter of its own on every write.
[[noreturn]] void writeForever(const std::string& path, const std::string& key) {
    QuietLog log;
    rt::FileStore store(path, log);
    store.keepRising("level");
    store.setBool("UserConsent", true);
    for (int i = 0;; ++i) {
        store.setInt("level", store.getInt("level") + 1);
        store.setInt(key, i);
        ::usleep(500);
    }
}

pid_t startWriter(const std::string& path, const std::string& key) {
    const pid_t pid = ::fork();
    if (pid == 0) writeForever(path, key);
    return pid;
}

int temporariesLeft(const std::string& folder) {
    int left = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        left += entry.path().filename().string().find(".tmp.") != std::string::npos;
    return left;
}

}  // namespace

int main(int argc, char** argv) {
    const int kills = argc > 1 ? std::atoi(argv[1]) : 1000;
    std::string folder = argc > 2 ? argv[2] : std::string();
    if (folder.empty()) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orvantide-kill-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return 2;
        folder = pattern;
    }
    const std::string path = folder + "/save.json";
    std::mt19937 rng(12345);
    int rounds = 0, killed = 0, damaged = 0, lost = 0, highest = 0;
    std::set<std::string> saved;
    while (killed < kills) {
        const int writers = rounds % 2 == 0 ? 1 : 2;
        pid_t pids[2] = {-1, -1};
        for (int w = 0; w < writers; ++w)
            pids[w] =
                startWriter(path, "writer" + std::to_string(rounds) + "." + std::to_string(w));
        ::usleep(std::uniform_int_distribution<int>(1000, 15000)(rng));
        for (int w = 0; w < writers; ++w) ::kill(pids[w], SIGKILL);
        for (int w = 0; w < writers; ++w) ::waitpid(pids[w], nullptr, 0);
        killed += writers;
        ++rounds;

        QuietLog log;
        rt::FileStore after(path, log);
        if (after.loadedDamaged() || after.memoryOnly()) {
            ++damaged;
            std::fprintf(stderr, "round %d: %s\n", rounds, log.last.c_str());
            std::filesystem::remove(path);
        } else if (std::filesystem::exists(path)) {
            if (!after.getBool("UserConsent")) {
                ++lost;
                std::fprintf(stderr, "round %d: the consent written first is gone\n", rounds);
            }
            for (const std::string& key : saved)
                if (!after.contains(key)) {
                    ++lost;
                    std::fprintf(stderr, "round %d: %s is gone\n", rounds, key.c_str());
                }
            if (after.getInt("level") < highest) {
                ++lost;
                std::fprintf(stderr, "round %d: the level fell from %d to %d\n", rounds, highest,
                             after.getInt("level"));
            }
            highest = std::max(highest, after.getInt("level"));
            for (const auto& [key, value] : after.values()) saved.insert(key);
        }
    }
    // The last round's killed writers are cleared by the next launch, as every earlier round's
    // were by the reads above.
    {
        QuietLog log;
        rt::FileStore next(path, log);
    }
    const int left = temporariesLeft(folder);
    std::printf(
        "store kill: %d rounds, %d writers killed, %d stores damaged, %d settings lost, "
        "%d temporary files left\n",
        rounds, killed, damaged, lost, left);
    if (argc <= 2) std::filesystem::remove_all(folder);
    return damaged == 0 && lost == 0 && left == 0 ? 0 : 1;
}
