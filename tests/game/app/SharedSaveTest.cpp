#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "GameTestHost.h"
#include "runtime/services/FileStore.h"
#include "runtime/services/RecordingLog.h"
#include "shell/ShellTestSupport.h"

namespace {

namespace fs = std::filesystem;

// A copy of the game in a process of its own (a host is one per process), which plays until it
// calls pause(), then waits for resume() before it plays on. Its exit status is the body's.
class Copy {
public:
    using Body = std::function<int(const std::function<void()>& pause)>;

    explicit Copy(const Body& body) {
        int ready[2], go[2];
        if (::pipe(ready) != 0 || ::pipe(go) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            const auto pause = [&] {
                char byte = 1;
                if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1) ::_exit(90);
            };
            orv::resetProcessState();
            ::_exit(body(pause));
        }
        ::close(ready[1]);
        ::close(go[0]);
        m_ready = ready[0];
        m_go = go[1];
    }

    bool started() const { return m_pid > 0; }
    // Blocks until the copy has paused (false when it ended first).
    bool paused() const {
        char byte = 0;
        return ::read(m_ready, &byte, 1) == 1;
    }
    // Lets a paused copy play on and waits for its end: its exit status, or -1.
    int resume() {
        const char byte = 1;
        ::write(m_go, &byte, 1);
        ::close(m_go);
        ::close(m_ready);
        int status = 0;
        if (::waitpid(m_pid, &status, 0) != m_pid || !WIFEXITED(status)) return -1;
        return WEXITSTATUS(status);
    }

private:
    pid_t m_pid = -1;
    int m_ready = -1;
    int m_go = -1;
};

// Two or three copies of the game open on one save: each keeps what the others saved, and the
// progress never falls, whichever copy writes last.
TEST(SharedSaveTest, CopiesOnOneSaveKeepEachOthersProgress) {
    std::string pattern = (fs::temp_directory_path() / "orvantide-shared-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string save = pattern + "/save.json";

    // A waits on the consent screen, then agrees.
    Copy a([&](const std::function<void()>& pause) {
        GameTestHost t({}, {}, save);
        if (!t.launched()) return 1;
        t.advance(0.7);
        pause();
        t.tap(432, 270);
        if (t.host().runningSceneName() != "MainScene") return 2;
        return t.host().store().getInt("level") == 5 ? 0 : 3;
    });
    ASSERT_TRUE(a.started());
    ASSERT_TRUE(a.paused());
    // C is in the first exercise with level 1 unlocked, and finishes it later: level 2 as far as
    // it knows.
    Copy c([&](const std::function<void()>& pause) {
        GameTestHost t({{"UserConsent", "true"}, {"level", "1"}}, "SideBend", save);
        if (!t.launched()) return 1;
        t.advance(3.9);
        pause();
        for (int i = 0; i < 10; ++i) {
            t.tap(137, 70);
            t.advance(0.15);
            t.tap(464, 70);
            t.advance(0.15);
        }
        t.advance(1);
        return t.eventsWith({"\"store\"", "\"key\":\"level\"", "\"value\":2"}).empty() ? 2 : 0;
    });
    ASSERT_TRUE(c.started());
    ASSERT_TRUE(c.paused());
    // B plays the whole day meanwhile.
    Copy b([&](const std::function<void()>& pause) {
        GameTestHost t({{"UserConsent", "true"}, {"level", "5"}, {"level5", "1"}}, "SelectionScene",
                       save);
        if (!t.launched()) return 1;
        t.advance(0.5);
        pause();
        return 0;
    });
    ASSERT_TRUE(b.paused());
    EXPECT_EQ(b.resume(), 0);
    EXPECT_EQ(a.resume(), 0);
    EXPECT_EQ(c.resume(), 0);

    rt::RecordingLog log;
    rt::FileStore after(save, log);
    EXPECT_FALSE(after.loadedDamaged());
    EXPECT_TRUE(after.getBool("UserConsent"));
    EXPECT_EQ(after.getInt("level"), 5);
    EXPECT_EQ(after.getInt("level5"), 1);
    fs::remove_all(pattern);
}

}  // namespace
