// The loop's pacer on a simulated clock: frames of given lengths, sleeps that wake late.
#include "engine/platform/FramePacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kb {
namespace {

constexpr double kPeriod = 1.0 / 60.0;

struct Paced {
    std::vector<double> starts; // when each frame began
    double slept = 0;           // asked-for sleeps, in total
    double waited = 0;          // time spent in wait(), in total
    int64_t dropped = 0;
};

// Frames whose work takes `work[i]` seconds each, on a clock that moves 10 µs per reading
// and sleeps that wake `oversleep` late.
Paced simulate(const std::vector<double>& work, double oversleep) {
    double t = 100.0;
    Paced run;
    FramePacer pacer(
        kPeriod, [&] { return t += 1e-5; },
        [&](double s) {
            run.slept += s;
            t += s + oversleep;
        });
    for (double w : work) {
        const double before = t;
        pacer.wait();
        run.waited += t - before;
        run.starts.push_back(t);
        t += w;
    }
    run.dropped = pacer.dropped();
    return run;
}

std::vector<double> frames(int n, double work) { return std::vector<double>(static_cast<size_t>(n), work); }

double shortestGap(const Paced& r, size_t from = 1) {
    double gap = 1e9;
    for (size_t i = std::max<size_t>(from, 1); i < r.starts.size(); ++i) gap = std::min(gap, r.starts[i] - r.starts[i - 1]);
    return gap;
}

TEST(FramePacer, HoldsSixtyFramesASecondWhateverTheFramesCostBelowOne) {
    struct Case {
        double work, oversleep;
    };
    const Case cases[] = {
        {0.0001, 0},      // an empty menu on a fast machine: a display at 240 Hz would take 240
        {0.004, 0.0015},  // a level, with sleeps waking 1.5 ms late
        {0.012, 0.004},   // a heavy frame; sleeps 4 ms late: the spin cannot hide all of it
        {0.016, 0},       // just under the budget
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "work " << c.work << " oversleep " << c.oversleep);
        Paced r = simulate(frames(601, c.work), c.oversleep);
        const double span = r.starts.back() - r.starts.front();
        EXPECT_NEAR(span, 600 * kPeriod, 0.005) << "600 frames in 10 s";
        EXPECT_EQ(r.dropped, 0);
        if (c.oversleep < FramePacer::kSpinSeconds) {
            EXPECT_GT(shortestGap(r), kPeriod - 1e-4) << "never early";
        }
    }
}

TEST(FramePacer, SleepsMostOfTheWaitAndSpinsOnlyItsEnd) {
    Paced r = simulate(frames(300, 0.002), 0.0005);
    // What was not slept was spun: at most the spin margin a frame.
    EXPECT_GT(r.waited, 299 * (kPeriod - 0.002) - 0.01);
    EXPECT_LT(r.waited - r.slept, 300 * (FramePacer::kSpinSeconds + 0.0006));
}

TEST(FramePacer, AFrameALittleLateIsMadeUpAndTheAverageHolds) {
    std::vector<double> work = frames(601, 0.004);
    work[100] = 0.025; // one and a half frames
    Paced r = simulate(work, 0);
    EXPECT_LT(r.starts[102] - r.starts[101], 0.009) << "the next frame starts at once";
    EXPECT_NEAR(r.starts.back() - r.starts.front(), 600 * kPeriod, 0.001);
    EXPECT_EQ(r.dropped, 0);
}

TEST(FramePacer, AStallOfSeveralFramesIsDroppedNotCaughtUpInABurst) {
    std::vector<double> work = frames(400, 0.004);
    work[200] = 0.1; // a scene load: six frames' time
    Paced r = simulate(work, 0);
    EXPECT_EQ(r.dropped, 5);
    EXPECT_GT(shortestGap(r, 202), kPeriod - 1e-4) << "after the stall, frames come at the rate again";
    // The game slowed by what was dropped: 399 frames took the time of 404.
    EXPECT_NEAR(r.starts.back() - r.starts.front(), 404 * kPeriod, kPeriod);
}

TEST(FramePacer, AResetStartsAFreshScheduleAtOnce) {
    double t = 0;
    FramePacer pacer(kPeriod, [&] { return t += 1e-5; }, [&](double s) { t += s; });
    pacer.wait();
    pacer.wait();
    EXPECT_NEAR(t, kPeriod, 1e-4);
    t += 30; // away from the window
    pacer.reset();
    const double back = t;
    pacer.wait();
    EXPECT_LT(t - back, 1e-4) << "no wait, and the time away is not made up";
    EXPECT_EQ(pacer.dropped(), 0);
    pacer.wait();
    EXPECT_NEAR(t - back, kPeriod, 1e-4);
}

} // namespace
} // namespace kb
