#include "runtime/render/BandWorkers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// Every job exactly once, on a slot in range and never on two threads at once, frame after
// frame, with fewer, as many and more jobs than threads.
TEST(BandWorkers, RunsEveryJobOnceOnASlotNoOtherThreadHolds) {
    for (int threads : {0, 1, 4}) {
        SCOPED_TRACE(threads);
        rt::raster::BandWorkers workers(threads);
        const int slots = workers.threads();
        EXPECT_EQ(slots, threads > 1 ? threads : 1);
        for (int round = 0; round < 200; ++round) {
            const int count = round % 9;
            std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
            std::vector<std::atomic<int>> inUse(static_cast<std::size_t>(slots));
            std::atomic<bool> clash{false}, badSlot{false};
            workers.run(count, [&](int index, int slot) {
                if (slot < 0 || slot >= slots) {
                    badSlot = true;
                    return;
                }
                if (inUse[static_cast<std::size_t>(slot)].fetch_add(1) != 0) clash = true;
                runs[static_cast<std::size_t>(index)].fetch_add(1);
                inUse[static_cast<std::size_t>(slot)].fetch_sub(1);
            });
            ASSERT_FALSE(badSlot);
            ASSERT_FALSE(clash);
            for (int i = 0; i < count; ++i) ASSERT_EQ(runs[static_cast<std::size_t>(i)], 1) << i;
        }
    }
}

}  // namespace
