// The worker that plans off the frame: when it hands a job over, and what becomes of jobs that are
// replaced or cancelled. The jobs here are stand-ins that only count work, fast (all at once) or
// slow (a unit at a time with a pause), so that a schedule that leaned on the clock would show.
#include "game/level/autopilot/PlanWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace kb::game::autopilot;

namespace {

// A job that counts `units` of work, all at once or one at a time with a pause after each.
PlanWorker::Job counting(int64_t units, bool slow, std::shared_ptr<std::atomic<bool>> ran = nullptr) {
    return [=](PlanWork& work) {
        for (int64_t i = 0; i < units && slow; ++i) {
            work.add(1);
            std::this_thread::sleep_for(std::chrono::microseconds(20));
        }
        if (!slow) work.add(units);
        if (ran) ran->store(true);
    };
}

// Polls until the job is handed over; the number of the poll that handed it over.
int pollsUntilHandedOver(PlanWorker& worker, const std::shared_ptr<PlanWork>& job, int limit = 100000) {
    for (int n = 1; n <= limit; ++n)
        if (worker.poll(job)) return n;
    return -1;
}

struct ScheduleCase {
    const char* what;
    int64_t units, perFrame;
    int handedOverAt; // poll
};
void PrintTo(const ScheduleCase& c, std::ostream* os) { *os << c.what; }

class OnSchedule : public ::testing::TestWithParam<ScheduleCase> {};

TEST_P(OnSchedule, HandsTheJobOverAtThePollItsWorkFixesHoweverFastItRuns) {
    const ScheduleCase& c = GetParam();
    // On a thread, and run in the first poll as in the browser page: the same poll either way.
    for (PlanRuns runs : {PlanRuns::OwnThread, PlanRuns::InPoll})
        for (bool slow : {false, true}) {
            PlanWorker worker({PlanDelivery::OnSchedule, c.perFrame, runs});
            auto job = worker.start(counting(c.units, slow));
            EXPECT_EQ(pollsUntilHandedOver(worker, job), c.handedOverAt)
                << (slow ? "slow job" : "fast job") << (runs == PlanRuns::InPoll ? " in the poll" : " on a thread");
            EXPECT_FALSE(worker.poll(job)) << "handed over once";
        }
}

INSTANTIATE_TEST_SUITE_P(Cases, OnSchedule, ::testing::Values(
    // Nothing to do still takes a frame: the frame that asks never gets the plan.
    ScheduleCase{"no work", 0, 10, 1},
    ScheduleCase{"less than a frame's share", 7, 10, 1},
    ScheduleCase{"exactly one share", 10, 10, 1},
    ScheduleCase{"a unit over one share", 11, 10, 2},
    ScheduleCase{"many shares", 95, 10, 10},
    // The levels check's frames wait for the whole plan.
    ScheduleCase{"the whole plan in one frame", 300, PlanSchedule::kWholePlan, 1}),
    [](const ::testing::TestParamInfo<ScheduleCase>& p) {
        std::string n = p.param.what;
        for (char& ch : n)
            if (ch == ' ' || ch == '\'') ch = '_';
        return n;
    });

TEST(PlanWorker, WhenReadyNeverWaitsForTheJob) {
    PlanWorker worker({PlanDelivery::WhenReady, 10});
    std::atomic<bool> go{false};
    auto job = worker.start([&](PlanWork& work) {
        while (!go.load()) std::this_thread::yield();
        work.add(1000);
    });
    // The job cannot end before `go`: polls that waited for it would never return.
    for (int i = 0; i < 200; ++i) ASSERT_FALSE(worker.poll(job));
    go.store(true);
    EXPECT_GT(pollsUntilHandedOver(worker, job, 100000000), 0);
}

TEST(PlanWorker, ANewJobCancelsTheOneInHandWhichIsNeverHandedOver) {
    PlanWorker worker;
    std::atomic<bool> started{false};
    auto first = worker.start([&](PlanWork& work) {
        started.store(true);
        while (!work.cancelled()) std::this_thread::yield();
    });
    while (!started.load()) std::this_thread::yield();
    auto ran = std::make_shared<std::atomic<bool>>(false);
    auto second = worker.start(counting(25, false, ran));
    EXPECT_TRUE(first->cancelled());
    EXPECT_FALSE(worker.poll(first));
    EXPECT_EQ(pollsUntilHandedOver(worker, second), 1);
    EXPECT_TRUE(ran->load());
}

TEST(PlanWorker, CancelDropsTheJobAndTheWorkerStopsWithALongOneUnderWay) {
    auto worker = std::make_unique<PlanWorker>();
    std::atomic<bool> started{false};
    auto job = worker->start([&](PlanWork& work) {
        started.store(true);
        while (!work.cancelled()) std::this_thread::yield();
    });
    while (!started.load()) std::this_thread::yield();
    worker->cancel();
    EXPECT_TRUE(job->cancelled());
    EXPECT_FALSE(worker->poll(job));
    // Its destructor joins the thread: the job sees the cancel and ends.
    worker.reset();
    EXPECT_TRUE(job->finished());
}

TEST(PlanWorker, WithoutAThreadAJobRunsInThePollAndOnlyIfStillInHand) {
    PlanWorker worker({PlanDelivery::WhenReady, 10, PlanRuns::InPoll});
    auto dropped = std::make_shared<std::atomic<bool>>(false);
    auto first = worker.start(counting(5, false, dropped));
    auto ran = std::make_shared<std::atomic<bool>>(false);
    auto second = worker.start(counting(500, false, ran));
    EXPECT_FALSE(ran->load()) << "start() only hands the job in";
    EXPECT_FALSE(worker.poll(first));
    EXPECT_EQ(pollsUntilHandedOver(worker, second), 1) << "ready in the poll that ran it";
    EXPECT_TRUE(ran->load());
    EXPECT_FALSE(dropped->load()) << "a job replaced before any poll never runs";

    auto cancelled = std::make_shared<std::atomic<bool>>(false);
    auto third = worker.start(counting(5, false, cancelled));
    worker.cancel();
    EXPECT_FALSE(worker.poll(third));
    EXPECT_FALSE(cancelled->load());
    EXPECT_TRUE(third->cancelled());
}

} // namespace
