// The SDK's work in the main loop (the browser page has no threads) keeps the guarantees of the
// worker thread: tasks run one at a time in posting order, a fence waits for what was posted
// before it and what that posted in turn, a task sees itself on the worker, a throwing task stops
// nothing, nothing posted is lost at the end. The guarantees both modes share are one table of
// tests over the two modes; AdNetworkTests and PushTests run once more in the main-loop mode
// (kb_sdk_main_loop_tests) for the whole path from the network to the game.
#include "SdkFixture.h"

#include "sdk/AppServices.h"
#include "sdk/AppServicesHost.h"

#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace kb;
using namespace kb::test;
using sdk::WorkerMode;

namespace {

class BothWorkerModes : public ::testing::TestWithParam<WorkerMode> {};

INSTANTIATE_TEST_SUITE_P(Sdk, BothWorkerModes, ::testing::Values(WorkerMode::OwnThread, WorkerMode::MainLoop),
                         [](const ::testing::TestParamInfo<WorkerMode>& p) { return p.param == WorkerMode::OwnThread ? "OwnThread" : "MainLoop"; });

TEST_P(BothWorkerModes, TasksRunInPostingOrderAndAFenceWaitsForWhatTheyPostInTurn) {
    sdk::SdkWorker w(GetParam());
    std::vector<std::string> ran;
    w.post([&] {
        ran.push_back("a");
        w.post([&] {
            ran.push_back("a1");
            w.post([&] { ran.push_back("a2"); });
        });
    });
    w.post([&] { ran.push_back("b"); });
    w.fence();
    // What a task posts goes behind what was already waiting.
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "a1", "a2"}));
}

TEST_P(BothWorkerModes, ATaskRunsOnTheWorkerWhereAFenceReturnsAtOnce) {
    sdk::SdkWorker w(GetParam());
    bool inside = false, fenced = false;
    std::thread::id ranOn;
    w.post([&] {
        inside = w.onWorkerThread();
        ranOn = std::this_thread::get_id();
        w.fence(); // waiting for itself would never end
        fenced = true;
    });
    w.fence();
    EXPECT_TRUE(inside);
    EXPECT_TRUE(fenced);
    EXPECT_EQ(ranOn, w.threadId());
    EXPECT_FALSE(w.onWorkerThread()) << "outside a task";
}

TEST_P(BothWorkerModes, AThrowingTaskIsLoggedAndTheNextStillRuns) {
    LogCapture log;
    sdk::SdkWorker w(GetParam());
    int after = 0;
    w.post([] { throw std::runtime_error("bad task"); });
    w.post([&] { ++after; });
    w.fence();
    EXPECT_EQ(after, 1);
    EXPECT_TRUE(log.contains("error: sdk: a worker task threw: bad task"));
}

TEST_P(BothWorkerModes, WorkLeftAtTheEndStillRunsWithWhatItPosts) {
    int ran = 0;
    {
        sdk::SdkWorker w(GetParam());
        for (int i = 0; i < 20; ++i)
            w.post([&] {
                ++ran;
                w.post([&] { ++ran; });
            });
    }
    EXPECT_EQ(ran, 40);
}

TEST(MainLoopWorker, NothingRunsBeforeAFenceAndThenOnTheThreadThatFences) {
    sdk::SdkWorker w(WorkerMode::MainLoop);
    std::vector<std::thread::id> ranOn;
    for (int i = 0; i < 3; ++i)
        w.post([&] { ranOn.push_back(std::this_thread::get_id()); });
    EXPECT_TRUE(ranOn.empty());
    w.fence();
    EXPECT_EQ(ranOn, std::vector<std::thread::id>(3, std::this_thread::get_id()));
    EXPECT_EQ(w.threadId(), std::this_thread::get_id());
}

TEST(MainLoopWorker, WorkAnotherThreadPostsDuringAFenceWaitsForTheNextOne) {
    sdk::SdkWorker w(WorkerMode::MainLoop);
    bool late = false;
    w.post([&] {
        // Not a task's own post: a thread of its own, so it is new work, not part of this task.
        std::thread([&] { w.post([&] { late = true; }); }).join();
    });
    w.fence();
    EXPECT_FALSE(late) << "the fence ended with the work posted before it";
    w.fence();
    EXPECT_TRUE(late);
}

TEST(MainLoopWorker, PostsFromManyThreadsRunInEachThreadsOrderOnTheFencingThread) {
    sdk::SdkWorker w(WorkerMode::MainLoop);
    std::map<int, std::vector<int>> seen;
    bool offMain = false;
    const auto main = std::this_thread::get_id();
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
                w.post([&, t, i] {
                    seen[t].push_back(i);
                    offMain = offMain || std::this_thread::get_id() != main;
                });
        });
    for (auto& p : posters)
        p.join();
    w.fence();
    for (int t = 0; t < 4; ++t) {
        ASSERT_EQ(seen[t].size(), 200u);
        for (int i = 0; i < 200; ++i)
            EXPECT_EQ(seen[t][i], i);
    }
    EXPECT_FALSE(offMain);
}

class MainLoopAppServices : public SdkFixture {
  protected:
    void install(int millis) {
        auto c = sdk::SdkConfig::forTests();
        c.workerMode = WorkerMode::MainLoop;
        c.dependencyCheckMillis = millis;
        c.dependencyStatus = sdk::DependencyStatus::UnavailableUpdating;
        SdkFixture::install(c);
    }
};

TEST_F(MainLoopAppServices, ACheckCompletesInTheFramesPumpOnceDueAndNotWhileHeld) {
    install(0);
    rt().appServices().hold(true);
    auto task = sdk::AppServices::checkAndFixDependenciesAsync();
    std::thread::id ranOn;
    int64_t frame = -1;
    task->continueWith([&](const sdk::DependencyTask& t) {
        ranOn = std::this_thread::get_id();
        frame = eng().frameCount();
        EXPECT_EQ(t.result(), sdk::DependencyStatus::UnavailableUpdating);
    });
    EXPECT_FALSE(task->isCompleted()) << "the start does not complete it";
    frames(3);
    EXPECT_FALSE(task->isCompleted()) << "held";
    rt().appServices().hold(false);
    frames(1);
    EXPECT_TRUE(task->isCompleted());
    EXPECT_EQ(frame, 4);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(MainLoopAppServices, ACheckNotYetDueWaitsForItsTimeAndWaitingCompletesItAtOnce) {
    install(600000);
    auto task = sdk::AppServices::checkAndFixDependenciesAsync();
    frames(5);
    EXPECT_FALSE(task->isCompleted()) << "its ten minutes have not passed";
    rt().appServices().waitForChecks();
    EXPECT_TRUE(task->isCompleted());
    EXPECT_EQ(task->result(), sdk::DependencyStatus::UnavailableUpdating);
}

} // namespace
