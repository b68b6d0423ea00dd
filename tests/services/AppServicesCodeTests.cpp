/*
 * Runs the dependency check of the app services from a scene that holds a single component.
 * Loading and stepping the scene starts the check, waitForChecks blocks until it has ended, and
 * only then are the results read. The outcome is either a created default app or one error line
 * with the status, and it must also arrive when the component has gone in the meantime.
 */
#include "tests/support/SceneFixture.h"

#include "game/services/ServicesTypes.h"

#include "sdk/AppServicesHost.h"
#include "sdk/SdkRuntime.h"

using namespace kb;
using namespace kb::test;
using sdk::DependencyStatus;

namespace {

class AppServicesCodeTest : public SceneFixture {
  protected:
    // The scene text names its component by the string "appServicesCode", so the types are
    // registered before any test loads it.
    void SetUp() override {
        SceneFixture::SetUp();
        game::registerServicesTypes();
        writeScene("Services",
                   R"({"objects":[{"name":"AppServices","components":[{"type":"appServicesCode"}]}]})");
    }
    void frames(int n) { eng().stepFrames(n); }
};

TEST_F(AppServicesCodeTest, TheCheckEndsInTheDefaultAppOrInOneErrorLineNamingTheStatus) {
    struct Case {
        DependencyStatus status;
        const char* errorLine; // null: none
    };
    const Case cases[] = {
        {DependencyStatus::Available, nullptr},
        {DependencyStatus::UnavailableDisabled,
         "error: Could not resolve all app-services dependencies: UnavailableDisabled"},
        {DependencyStatus::UnavailableMissing,
         "error: Could not resolve all app-services dependencies: UnavailableMissing"},
        {DependencyStatus::UnavailableUpdateRequired,
         "error: Could not resolve all app-services dependencies: UnavailableUpdateRequired"},
        {DependencyStatus::UnavailableOther,
         "error: Could not resolve all app-services dependencies: UnavailableOther"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(sdk::dependencyStatusName(c.status));
        // A new engine and SDK for each status, so the count of started checks begins at zero and
        // exactly 1 can be expected.
        makeEngine(m_content.path());
        auto cfg = sdk::SdkConfig::forTests();
        cfg.dependencyStatus = c.status;
        cfg.dependencyCheckMillis = 20;
        auto& rt = sdk::installSdk(eng(), cfg);
        m_log.clear();
        ASSERT_TRUE(eng().loadSceneNow("Services"));
        eng().step();
        EXPECT_EQ(rt.appServices().checksStarted(), 1) << "started, not waited for";
        rt.appServices().waitForChecks();
        // Frames run after the check, both to let the error line reach the log and to show that no
        // second check follows.
        frames(2);
        EXPECT_EQ(m_log.countStartingWith("error: "), c.errorLine ? 1 : 0);
        if (c.errorLine) {
            EXPECT_TRUE(m_log.contains(c.errorLine));
        }
        EXPECT_EQ(rt.appServices().defaultAppCreated(), c.errorLine == nullptr);
        EXPECT_EQ(rt.appServices().checksStarted(), 1) << "nothing retries";
    }
}

TEST_F(AppServicesCodeTest, TheContinuationOutlivesTheComponentSafely) {
    auto& rt = sdk::installSdk(eng(), sdk::SdkConfig::forTests());
    // Holding the check keeps it unfinished while the scene is replaced. Released earlier, it
    // could end while the component still exists, and the test would prove nothing.
    rt.appServices().hold(true);
    ASSERT_TRUE(eng().loadSceneNow("Services"));
    eng().step();
    writeScene("Other", R"({"objects":[]})");
    ASSERT_TRUE(eng().loadSceneNow("Other")); // the component is gone before the check ends
    EXPECT_FALSE(rt.appServices().defaultAppCreated());
    rt.appServices().hold(false);
    rt.appServices().waitForChecks();
    EXPECT_TRUE(rt.appServices().defaultAppCreated());
}

} // namespace
