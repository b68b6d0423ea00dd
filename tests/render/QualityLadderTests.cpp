// The quality ladder's steps from measured frame times: down while frames are over budget, back
// up when there is room, a rung that failed tried again only after a growing wait, and never a
// step on a device that draws with a GPU.
#include "engine/render/QualityLadder.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace kb {
namespace {

// Feeds `windows` decision windows of frames from `cost` (the frame time at the current rung) and
// returns the rung after each window.
std::vector<int> run(QualityLadder& ladder, int windows, const std::function<double(int)>& cost) {
    std::vector<int> rungs;
    for (int w = 0; w < windows; ++w) {
        for (int f = 0; f < QualityLadder::kWindow + QualityLadder::kSettle; ++f) ladder.addFrame(cost(ladder.index()));
        rungs.push_back(ladder.index());
    }
    return rungs;
}

// A software device: 66 ms a frame at full quality, the cost going with the pixels drawn.
double byPixels(int rung) {
    float s = QualityLadder::rungs()[static_cast<size_t>(rung)].scale;
    return 0.004 + 0.062 * s * s;
}

TEST(QualityLadder, StepsDownUntilTheFrameFitsThe30FpsBudgetAndStaysThere) {
    QualityLadder ladder(true);
    std::vector<int> rungs = run(ladder, 40, byPixels);
    int settled = rungs.back();
    EXPECT_GT(settled, 0);
    EXPECT_LE(byPixels(settled), QualityLadder::kBudget) << "holds 30 fps";
    EXPECT_GT(byPixels(settled - 1), QualityLadder::kBudget) << "no lower than it needs";
    // Once found, tries of the rung above grow rarer: the last twenty windows change at most twice.
    int changes = 0;
    for (size_t i = 21; i < rungs.size(); ++i) changes += rungs[i] != rungs[i - 1];
    EXPECT_LE(changes, 2);
}

TEST(QualityLadder, StepsBackUpWhenTheDeviceHasRoomAgain) {
    QualityLadder ladder(true);
    run(ladder, 20, byPixels);
    ASSERT_GT(ladder.index(), 0);
    // Another tab stops drawing: every rung is fast now.
    run(ladder, 20, [](int) { return 1.0 / 60.0; });
    EXPECT_EQ(ladder.index(), 0);
}

TEST(QualityLadder, AGpuDeviceStaysAtFullQualityHoweverSlowItsFrames) {
    QualityLadder ladder(false);
    std::vector<int> rungs = run(ladder, 10, [](int) { return 0.1; });
    EXPECT_EQ(rungs.back(), 0);
    EXPECT_FALSE(ladder.addFrame(0.1));
}

TEST(QualityLadder, StallsAndFramesOfNoLengthAreNotCounted) {
    QualityLadder ladder(true);
    // A tab away for seconds, or the first frame, tells nothing about the device.
    for (int i = 0; i < 500; ++i) ladder.addFrame(i % 2 ? 3.0 : 0.0);
    EXPECT_EQ(ladder.index(), 0);
    EXPECT_EQ(ladder.lastMedian(), 0.0);
}

TEST(QualityLadder, AFewSlowFramesInAWindowDoNotStepDown) {
    QualityLadder ladder(true);
    int frame = 0;
    // One frame in four at 100 ms (a plan made in the frame, a level loading): the median is fast.
    run(ladder, 10, [&](int) { return ++frame % 4 == 0 ? 0.1 : 1.0 / 60.0; });
    EXPECT_EQ(ladder.index(), 0);
}

} // namespace
} // namespace kb
