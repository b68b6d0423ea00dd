/*
 * Exercises the dependency check and the default app, from starting a check to the status its
 * continuation receives. Starting a check hands back a task; a continuation attached to it runs on
 * the check's own thread at completion, or at once on the caller if the task is already complete.
 * The tests steer the timing through the host: hold(true) keeps a check from completing,
 * hold(false) lets it go, and waitForChecks() blocks until it has ended. The last test pairs
 * status names with their values.
 */
#include "SdkFixture.h"

#include "sdk/AppServices.h"
#include "sdk/AppServicesApp.h"
#include "sdk/AppServicesHost.h"

#include <atomic>
#include <chrono>
#include <thread>

using namespace kb;
using namespace kb::test;
using sdk::DependencyStatus;
using namespace std::chrono_literals;

namespace {

class AppServicesTest : public SdkFixture {};

TEST_F(AppServicesTest, TheCheckCompletesOnItsOwnThreadWithTheConfiguredStatus) {
    for (DependencyStatus s : {DependencyStatus::Available, DependencyStatus::UnavailableMissing,
                               DependencyStatus::UnavailableUpdating}) {
        SCOPED_TRACE(sdk::dependencyStatusName(s));
        makeEngine(m_content.path());
        auto cfg = sdk::SdkConfig::forTests();
        cfg.dependencyStatus = s;
        install(cfg);
        // The hold comes before the start; otherwise the check could finish on its thread before
        // the expectations about an incomplete task are reached.
        rt().appServices().hold(true);
        auto task = sdk::AppServices::checkAndFixDependenciesAsync();
        EXPECT_FALSE(task->isCompleted()) << "the start does not wait for the check";
        std::thread::id ranOn;
        // Starts as a status that is not in the loop's list, so a continuation that never ran
        // cannot match s by chance.
        DependencyStatus seen = DependencyStatus::UnavailableOther;
        task->continueWith([&](const sdk::DependencyTask& t) {
            ranOn = std::this_thread::get_id();
            seen = t.result();
        });
        EXPECT_EQ(ranOn, std::thread::id{}) << "not before the check completes";
        rt().appServices().hold(false);
        // ranOn and seen are plain variables written by the check's thread, so after the release
        // they may be read only once this wait is over.
        rt().appServices().waitForChecks();
        EXPECT_TRUE(task->isCompleted());
        EXPECT_EQ(seen, s);
        EXPECT_NE(ranOn, std::this_thread::get_id());
        EXPECT_NE(ranOn, std::thread::id{});
        EXPECT_EQ(rt().appServices().checksStarted(), 1);
    }
}

TEST_F(AppServicesTest, AContinuationAttachedAfterCompletionRunsAtOnceOnTheCaller) {
    install();
    rt().appServices().setStatus(DependencyStatus::UnavailablePermission);
    auto task = sdk::AppServices::checkAndFixDependenciesAsync();
    // Completion must come first: attached to a running check, the continuation would run on the
    // check's thread and the last expectation would fail.
    ASSERT_TRUE(task->wait(5s));
    std::thread::id ranOn;
    task->continueWith([&](const sdk::DependencyTask& t) {
        ranOn = std::this_thread::get_id();
        EXPECT_EQ(t.result(), DependencyStatus::UnavailablePermission);
    });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST_F(AppServicesTest, ATaskCompletesOnceAndRunsEachContinuationOnce) {
    sdk::DependencyTask t;
    int runs = 0;
    t.continueWith([&](const sdk::DependencyTask&) { ++runs; });
    t.complete(DependencyStatus::UnavailableInvalid);
    // The second status is dropped: UnavailableInvalid stays the result and the continuation count
    // stays at 1.
    t.complete(DependencyStatus::Available);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(t.result(), DependencyStatus::UnavailableInvalid);
}

TEST_F(AppServicesTest, TheDefaultAppIsCreatedWhenFirstAskedForAndThenKept) {
    install();
    EXPECT_FALSE(rt().appServices().defaultAppCreated());
    // Asked for where the game asks: in a check's continuation, on the check's own thread.
    std::atomic<sdk::AppServicesApp*> asked{nullptr};
    sdk::AppServices::checkAndFixDependenciesAsync()->continueWith(
        [&](const sdk::DependencyTask&) { asked = sdk::AppServicesApp::defaultInstance(); });
    rt().appServices().waitForChecks();
    sdk::AppServicesApp* a = asked.load();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->name(), "[DEFAULT]");
    EXPECT_TRUE(rt().appServices().defaultAppCreated());
    EXPECT_EQ(sdk::AppServicesApp::defaultInstance(), a);
}

TEST_F(AppServicesTest, WithoutAnInstalledSdkTheCheckFailsAtOnceAndThereIsNoApp) {
    auto task = sdk::AppServices::checkAndFixDependenciesAsync();
    EXPECT_TRUE(task->isCompleted());
    EXPECT_EQ(task->result(), DependencyStatus::UnavailableOther);
    EXPECT_EQ(sdk::AppServicesApp::defaultInstance(), nullptr);
    EXPECT_TRUE(m_log.contains(
        "warning: app services: no SDK is installed; the dependency check reports UnavailableOther"));
}

TEST_F(AppServicesTest, TheInstallationEndsCleanlyWhileACheckIsStillRunning) {
    install();
    // The test never releases this hold, so the check is sure to be unfinished when the engine
    // goes; the reset itself has to let it complete and run the continuation before gotApp is
    // read.
    rt().appServices().hold(true);
    std::atomic<bool> gotApp{false};
    sdk::AppServices::checkAndFixDependenciesAsync()->continueWith(
        [&](const sdk::DependencyTask&) { gotApp = sdk::AppServicesApp::defaultInstance() != nullptr; });
    m_engine.reset(); // the check's continuation still finds the runtime it asks
    EXPECT_TRUE(gotApp.load());
}

TEST(DependencyStatusNames, EveryStatusHasANameThatReadsBack) {
    struct Case {
        DependencyStatus status;
        const char* name;
    };
    const Case cases[] = {{DependencyStatus::Available, "Available"},
                          {DependencyStatus::UnavailableDisabled, "UnavailableDisabled"},
                          {DependencyStatus::UnavailableInvalid, "UnavailableInvalid"},
                          {DependencyStatus::UnavailableMissing, "UnavailableMissing"},
                          {DependencyStatus::UnavailablePermission, "UnavailablePermission"},
                          {DependencyStatus::UnavailableUpdateRequired, "UnavailableUpdateRequired"},
                          {DependencyStatus::UnavailableUpdating, "UnavailableUpdating"},
                          {DependencyStatus::UnavailableOther, "UnavailableOther"}};
    for (const Case& c : cases) {
        EXPECT_STREQ(sdk::dependencyStatusName(c.status), c.name);
        EXPECT_EQ(sdk::parseDependencyStatus(c.name), c.status);
    }
    EXPECT_EQ(static_cast<int>(DependencyStatus::Available), 0);
    // Names are matched with their case, so a lowercase spelling gives no status rather than
    // Available.
    EXPECT_FALSE(sdk::parseDependencyStatus("available"));
}

} // namespace
