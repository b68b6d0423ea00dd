/*
 * Checks the rules for moving work between threads: what a main-thread queue, an event and a
 * worker do with tasks posted, raised or left over. The queue, event and worker tests build their
 * objects on the stack without an engine, and the thread running the test acts as the main thread.
 * The last two tests install the whole runtime into an engine and follow work from the worker
 * through the main queue into a frame. Tests that misuse a thread on purpose count the assertion
 * and also check the logged error.
 */
#include "SdkFixture.h"

#include "sdk/Event.h"

#include <atomic>
#include <chrono>
#include <map>
#include <stdexcept>
#include <thread>

using namespace kb;
using namespace kb::test;
using namespace std::chrono_literals;

namespace {

TEST(MainThreadQueue, WorkPostedFromManyThreadsRunsOnTheMainThreadInEachThreadsOrder) {
    sdk::MainThreadQueue q;
    // Neither container needs a lock: the posted closures touch them only inside drain(), which
    // this thread calls after the posters have joined.
    std::map<int, std::vector<int>> seen;
    std::vector<std::thread::id> ranOn;
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t)
        posters.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i)
                q.post([&, t, i] {
                    seen[t].push_back(i);
                    ranOn.push_back(std::this_thread::get_id());
                });
        });
    for (auto& p : posters)
        p.join();
    // Joining first makes the count exact: 4 threads times 200 posts is 800. Order is checked per
    // thread only, since the interleaving between threads is arbitrary.
    EXPECT_EQ(q.pending(), 800u);
    EXPECT_EQ(q.drain(), 800u);
    for (int t = 0; t < 4; ++t) {
        ASSERT_EQ(seen[t].size(), 200u);
        for (int i = 0; i < 200; ++i)
            EXPECT_EQ(seen[t][i], i);
    }
    for (auto id : ranOn)
        EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(MainThreadQueue, WorkPostedDuringADrainWaitsForTheNextDrain) {
    sdk::MainThreadQueue q;
    int ran = 0;
    // A named std::function lets the body capture itself by reference and post itself again. If
    // drain() also took work added meanwhile, this test would never end.
    std::function<void()> again = [&] {
        ++ran;
        q.post(again);
    };
    q.post(again);
    EXPECT_EQ(q.drain(), 1u);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(q.pending(), 1u);
}

TEST(MainThreadQueue, ADrainOffTheMainThreadRunsNothingAndSaysSo) {
    LogCapture log;
    sdk::MainThreadQueue q;
    bool ran = false;
    q.post([&] { ran = true; });
    ExpectAsserts asserts;
    // Starts at a value drain() should not return here, so the 0 below must come from the call.
    size_t n = 99;
    std::thread([&] { n = q.drain(); }).join();
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(ran);
    EXPECT_EQ(asserts.count(), 1);
    EXPECT_TRUE(log.contains("error: sdk: the event queue was drained off the main thread; nothing ran"));
    // The refused drain left the work queued, so a drain on this thread still finds that one item.
    EXPECT_EQ(q.drain(), 1u);
    EXPECT_TRUE(ran);
}

TEST(MainThreadQueue, AThrowingHandlerIsLoggedAndTheRestStillRun) {
    LogCapture log;
    sdk::MainThreadQueue q;
    int ran = 0;
    q.post([] { throw std::runtime_error("boom"); });
    q.post([&] { ++ran; });
    // The throwing handler counts as drained, hence 2 although ran only reaches 1.
    EXPECT_EQ(q.drain(), 2u);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(log.contains("error: sdk: an event handler threw: boom"));
}

TEST(SdkEvent, HandlersRunInSubscriptionOrderAndCanBeRemoved) {
    sdk::MainThreadQueue q; // makes this thread the main one
    sdk::Event<int> e;
    std::vector<std::string> calls;
    sdk::Subscription a = e.subscribe([&](const int& v) { calls.push_back(std::string("a") + std::to_string(v)); });
    sdk::Subscription b = e.subscribe([&](const int& v) { calls.push_back(std::string("b") + std::to_string(v)); });
    e.raise(1);
    a.release();
    e.raise(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a1", "b1", "b2"}));
    EXPECT_EQ(e.handlerCount(), 1u);
}

TEST(SdkEvent, AHandlerAddedDuringARaiseRunsFromTheNextRaise) {
    sdk::MainThreadQueue q;
    sdk::Event<int> e;
    int late = 0;
    std::vector<sdk::Subscription> subs;
    // Each raise adds one more late handler. The first raise adds one that does not run yet; the
    // second runs that one and adds another that waits, so late is 1 and not 2.
    subs.push_back(e.subscribe([&](const int&) { subs.push_back(e.subscribe([&](const int&) { ++late; })); }));
    e.raise(0);
    EXPECT_EQ(late, 0);
    e.raise(0);
    EXPECT_EQ(late, 1);
}

TEST(SdkEvent, ARaiseOffTheMainThreadReachesNoHandler) {
    LogCapture log;
    sdk::MainThreadQueue q;
    sdk::Event<int> e;
    int calls = 0;
    sdk::Subscription s = e.subscribe([&](const int&) { ++calls; });
    ExpectAsserts asserts;
    std::thread([&] { e.raise(7); }).join();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(asserts.count(), 1);
    EXPECT_TRUE(log.contains("error: sdk: an SDK event reached game code off the main thread; dropped"));
}

TEST(SdkWorker, FenceReturnsOnlyAfterEverythingPostedBeforeHasRun) {
    sdk::SdkWorker w;
    std::atomic<int> done{0};
    for (int i = 0; i < 5; ++i)
        w.post([&] {
            // The sleeps make the five tasks take about 25 ms in total, so a fence that returned
            // early would find done below 5.
            std::this_thread::sleep_for(5ms);
            ++done;
        });
    w.fence();
    EXPECT_EQ(done.load(), 5);
}

TEST(SdkWorker, TasksRunOnTheWorkerThreadAndAThrowingOneDoesNotStopIt) {
    LogCapture log;
    sdk::SdkWorker w;
    // A plain variable is enough because it is read only after fence(), by which time the worker's
    // write has happened.
    std::thread::id ranOn;
    w.post([] { throw std::runtime_error("bad task"); });
    w.post([&] { ranOn = std::this_thread::get_id(); });
    w.fence();
    EXPECT_EQ(ranOn, w.threadId());
    EXPECT_NE(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(log.contains("error: sdk: a worker task threw: bad task"));
}

TEST(SdkWorker, TasksLeftAtShutdownStillRun) {
    // Declared outside the block so that it outlives the worker, whose destructor may still be
    // running tasks that increment it. There is no fence, so reaching 20 depends on that
    // destructor.
    std::atomic<int> done{0};
    {
        sdk::SdkWorker w;
        for (int i = 0; i < 20; ++i)
            w.post([&] { ++done; });
    }
    EXPECT_EQ(done.load(), 20);
}

class SdkInstallTest : public SdkFixture {};

TEST_F(SdkInstallTest, TheRuntimeIsCurrentWhileItsEngineLivesAndGoesWithIt) {
    EXPECT_EQ(sdk::SdkRuntime::current(), nullptr);
    auto& r = install();
    EXPECT_EQ(sdk::SdkRuntime::current(), &r);
    EXPECT_NE(sdk::SdkRuntime::currentGeneration(), 0u);
    // From here on only the static functions are called; r must not be used once the engine is
    // gone.
    m_engine.reset();
    EXPECT_EQ(sdk::SdkRuntime::current(), nullptr);
    EXPECT_EQ(sdk::SdkRuntime::currentGeneration(), 0u);
}

TEST_F(SdkInstallTest, WorkRaisedOnTheWorkerIsHandledInTheNextFramesPlatformPhase) {
    auto& r = install();
    std::thread::id handledOn;
    // No frame count is negative, so -1 means the handler has not run.
    int64_t handledFrame = -1;
    r.worker().post([&] {
        r.mainQueue().post([&] {
            handledOn = std::this_thread::get_id();
            handledFrame = eng().frameCount();
        });
    });
    EXPECT_EQ(handledFrame, -1) << "nothing runs outside a frame";
    // One step has to carry the work over both hops, worker task and then main queue, for the
    // handler to see frame 1.
    eng().step();
    EXPECT_EQ(handledFrame, 1);
    EXPECT_EQ(handledOn, std::this_thread::get_id());
}

} // namespace
