/*
 * Tests the push controller from its start-up to the deep links it leaves for the garage and the
 * level grid. Messages travel through an inbox in the data directory: send or put writes one, a
 * later frame of the running engine picks it up, and the controller's handlers log it and may
 * store 50 under a link key. The SDK runtime has to be installed before the scene with the
 * controller starts. The data directory outlasts a restart of the engine, so messages can wait
 * there for a game that isn't running.
 */
#include "tests/support/SceneFixture.h"

#include "game/services/ServicesTypes.h"
#include "game/services/gameController.h"
#include "game/state/GameState.h"

#include "sdk/Push.h"
#include "sdk/PushCommand.h"
#include "sdk/PushService.h"
#include "sdk/SdkRuntime.h"

#include <filesystem>
#include <sstream>

using namespace kb;
using namespace kb::test;
using game::gameController;
namespace fs = std::filesystem;

namespace {

// Written into the idd field of the Start scene; the start-up test expects the push service to
// have received the same value.
constexpr const char* kPushAppId = "5f1c2e8a-0b7d-4c11-9a3e-kerbloom0001";

class PushControllerTest : public SceneFixture {
  protected:
    void SetUp() override {
        SceneFixture::SetUp();
        game::registerServicesTypes();
        writeScenes();
    }
    // The other three scenes are empty on purpose. A link only has to make one of them active, and
    // no code in them can touch the stored flags or the log.
    void writeScenes() {
        writeScene(
            "Start",
            std::string(
                R"({"objects":[{"name":"Push","components":[{"type":"gameController","fields":{"idd":")") +
                kPushAppId + R"("}}]}]})");
        for (const char* name : {"LevelSelect", "CarSelection", "MainMenu"})
            writeScene(name, R"({"objects":[]})");
    }
    // A new run of the game over the same data dir.
    void restart() {
        // The old runtime was installed on the engine replaced here, so the cached pointer is
        // dropped and rt() installs a new one on next use. The case tables also rely on the
        // preferences being empty again: a 50 stored by one case would spoil the next.
        makeEngine(m_content.path());
        m_runtime = nullptr;
    }
    // Installs the SDK on first use and afterwards returns the same runtime, so a test may call it
    // before boot to act on the service early.
    sdk::SdkRuntime& rt() {
        if (!m_runtime) m_runtime = &sdk::installSdk(eng(), sdk::SdkConfig::forTests(m_data.path()));
        return *m_runtime;
    }
    // The scene with the push controller, started.
    void boot() {
        // Called for its effect: the SDK must be there before the controller's start looks for it.
        rt();
        ASSERT_TRUE(eng().loadSceneNow("Start"));
        eng().step();
    }
    // Goes through the real push command, which only needs the data directory and no engine. A
    // message can therefore be sent before the game runs.
    void send(const std::vector<std::string>& args) {
        std::ostringstream out, err;
        ASSERT_EQ(sdk::pushCommand(args, m_data.path(), out, err), 0) << err.str();
    }
    void frames(int n) { eng().stepFrames(n); }
    // Writes a file into the inbox directly, for texts that the push command isn't meant to
    // produce.
    void put(const std::string& name, const std::string& text) { m_data.write("push-inbox/" + name, text); }
    // Keeps a missing key apart from a stored 0, which getInt alone could not do.
    std::optional<int32_t> flag(std::string_view key) {
        if (!eng().prefs().hasKey(key)) return std::nullopt;
        return eng().prefs().getInt(key);
    }
    // Returns the matching lines in log order. The inner loop stops at the first prefix that fits,
    // so a line that matches two of them is still listed once.
    std::vector<std::string> linesStarting(std::initializer_list<const char*> prefixes) const {
        std::vector<std::string> out;
        for (auto& l : m_log.lines())
            for (const char* p : prefixes)
                if (l.rfind(p, 0) == 0) {
                    out.push_back(l);
                    break;
                }
        return out;
    }

    ScratchDir m_data;
    // Borrowed from the engine it was installed on and reset by restart.
    sdk::SdkRuntime* m_runtime = nullptr;
};

// ---- start-up ----

TEST_F(PushControllerTest, TheStartUpSetsThePushSdkUpInOrder) {
    // The message is static and outlives a controller, so the start must clear what an earlier one
    // left there.
    gameController::extraMessage = "left over from an earlier controller";
    boot();
    const sdk::PushService& push = rt().push();
    EXPECT_FALSE(gameController::extraMessage);
    EXPECT_EQ(push.logLevel(), sdk::PushLogLevel::Verbose);
    EXPECT_EQ(push.visualLevel(), sdk::PushLogLevel::None);
    EXPECT_FALSE(push.requiresUserPrivacyConsent());
    EXPECT_FALSE(gameController::requiresUserPrivacyConsent);
    EXPECT_TRUE(push.initialized());
    EXPECT_EQ(push.appId(), kPushAppId);
    EXPECT_TRUE(push.hasReceivedHandler());
    EXPECT_TRUE(push.hasOpenedHandler());
    EXPECT_TRUE(push.hasInAppClickHandler());
    EXPECT_EQ(push.inFocusDisplaying(), sdk::PushDisplayType::Notification);
    EXPECT_EQ(push.observerCount(), 3u);
    // The order is part of the check. Each trigger that is added is also removed before the pause
    // is lifted, which is why the trigger list ends up empty.
    EXPECT_EQ(push.triggerLog(),
              (std::vector<std::string>{"add key=\"value\"", "get key", "add key1=\"value1\"", "add key2=2",
                                        "remove key", "remove key1", "remove key2", "pause false"}));
    EXPECT_TRUE(push.triggers().empty()) << "no trigger set at start-up remains";
    EXPECT_FALSE(push.inAppMessagesPaused());
    EXPECT_EQ(gameController::Instance(), eng().findObjectOfType<gameController>());
    EXPECT_TRUE(gameController::Instance()->gameObject().persistent());
}

TEST_F(PushControllerTest, TheControllersSettingsHaveTheirDefaults) {
    gameController c;
    EXPECT_EQ(c.email, "Email Address");
    EXPECT_EQ(c.externalId, "External User ID");
    EXPECT_EQ(c.idd, "");
}

// ---- observers ----

TEST_F(PushControllerTest, TheObserversLogTheDeviceRegisteringAndLaterChanges) {
    boot();
    m_log.clear();
    // The registration reaches the observers in the frame after the start, so the log is cleared
    // first and then one more step is run.
    eng().step();
    // The user id is made at run time, so the expected lines are built from it. The push token is
    // the same id with "desktop-" in front.
    std::string id = rt().push().state().subscriptionStatus.userId;
    ASSERT_FALSE(id.empty());
    EXPECT_EQ(
        linesStarting({"PERMISSION", "SUBSCRIPTION", "EMAIL"}),
        (std::vector<std::string>{
            "PERMISSION stateChanges.from.status: NotDetermined",
            "PERMISSION stateChanges.to.status: Authorized",
            R"(SUBSCRIPTION stateChanges: {"from":{"userId":"","pushToken":"","userSubscriptionSetting":true,"subscribed":false},)"
            R"("to":{"userId":")" +
                id + R"(","pushToken":"desktop-)" + id +
                R"(","userSubscriptionSetting":true,"subscribed":true}})",
            "SUBSCRIPTION stateChanges.to.userId: " + id,
            "SUBSCRIPTION stateChanges.to.subscribed: True",
        }));
    m_log.clear();
    // The lines must come in the order in which the changes are raised. The email's old status is
    // empty on both sides of the comma because no address was registered before.
    rt().push().raiseEmailSubscriptionChange({"e-7", "player@example.com", true});
    rt().push().raiseSubscriptionChange({id, "t", false, false});
    rt().push().raisePermissionChange({sdk::PushPermissionStatus::Denied, true});
    eng().step();
    EXPECT_EQ(
        linesStarting({"PERMISSION", "SUBSCRIPTION stateChanges.to", "EMAIL"}),
        (std::vector<std::string>{
            "EMAIL stateChanges.from.status: , ", "EMAIL stateChanges.to.status: e-7, player@example.com",
            "SUBSCRIPTION stateChanges.to.userId: " + id, "SUBSCRIPTION stateChanges.to.subscribed: False",
            "PERMISSION stateChanges.from.status: Authorized", "PERMISSION stateChanges.to.status: Denied"}));
}

// Observers belong to one controller and must be removed with it. The handlers are static and use
// no instance, so a notification opened later still stores its link.
TEST_F(PushControllerTest, ObserversEndWithTheirControllerButTheStaticHandlersStayRegistered) {
    boot();
    eng().step();
    ASSERT_TRUE(eng().loadSceneNow("MainMenu")); // the controller goes with its scene
    EXPECT_EQ(rt().push().observerCount(), 0u);
    m_log.clear();
    rt().push().raisePermissionChange({sdk::PushPermissionStatus::Denied, true});
    send({"open", "--body", "still here", "--data", R"({"car":1})", "--button", "go"});
    frames(2);
    EXPECT_TRUE(linesStarting({"PERMISSION"}).empty());
    EXPECT_TRUE(m_log.contains("HandleNotificationOpened body: still here"));
    EXPECT_EQ(flag(state::kCarOff), 50);
}

// ---- notifications and their deep links ----

TEST_F(PushControllerTest, OnlyANotificationOpenedThroughAButtonStoresItsDeepLinks) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::optional<int32_t> leveloff, caroff;
        std::vector<std::string> lines; // the handler's lines, in order
        std::string extraMessage;
    };
    const Case cases[] = {
        {"received with data",
         {"receive", "--body", "New levels!", "--data", R"({"level":1})"},
         std::nullopt,
         std::nullopt,
         {"HandleNotificationReceived body: New levels!", "displayType: Notification",
          R"([HandleNotificationReceived] message New levels!, additionalData: {"level":1})"},
         "Notification received with text: New levels!"},
        {"received without data",
         {"receive", "--body", "Hi"},
         std::nullopt,
         std::nullopt,
         {"HandleNotificationReceived body: Hi", "displayType: Notification",
          "[HandleNotificationReceived] Additional Data == null"},
         "Notification received with text: Hi"},
        {"opened by tapping it",
         {"open", "--body", "Tap", "--data", R"({"level":"5"})"},
         std::nullopt,
         std::nullopt,
         {"HandleNotificationOpened body: Tap",
          R"([HandleNotificationOpened] message Tap, additionalData: {"level":"5"})"},
         "Notification opened with text: Tap"},
        {"button, level",
         {"open", "--body", "Go", "--data", R"({"level":"5"})", "--button", "b1"},
         50,
         std::nullopt,
         {"HandleNotificationOpened body: Go",
          R"([HandleNotificationOpened] message Go, additionalData: {"level":"5"})"},
         "Pressed ButtonId: b1"},
        {"button, car",
         {"open", "--body", "Go", "--data", R"({"car":0})", "--button", "b2"},
         std::nullopt,
         50,
         {"HandleNotificationOpened body: Go",
          R"([HandleNotificationOpened] message Go, additionalData: {"car":0})"},
         "Pressed ButtonId: b2"},
        {"button, both",
         {"open", "--body", "Go", "--data", R"({"car":null,"level":false})", "--button", "b3"},
         50,
         50,
         {"HandleNotificationOpened body: Go",
          R"([HandleNotificationOpened] message Go, additionalData: {"car":null,"level":false})"},
         "Pressed ButtonId: b3"},
        {"button, no data",
         {"open", "--body", "Go", "--button", "b4"},
         std::nullopt,
         std::nullopt,
         {"HandleNotificationOpened body: Go", "[HandleNotificationOpened] Additional Data == null"},
         "Pressed ButtonId: b4"},
        {"button, other keys",
         {"open", "--body", "Go", "--data", R"({"Level":1,"cars":1})", "--button", "b5"},
         std::nullopt,
         std::nullopt,
         {"HandleNotificationOpened body: Go",
          R"([HandleNotificationOpened] message Go, additionalData: {"Level":1,"cars":1})"},
         "Pressed ButtonId: b5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        boot();
        // This extra step gets the registration over, so its lines are cleared from the log before
        // the message is sent.
        eng().step();
        m_log.clear();
        send(c.args);
        eng().step();
        EXPECT_EQ(linesStarting({"HandleNotification", "[HandleNotification", "displayType"}), c.lines);
        // Only the last text stays. For a button press that is the button's id, which replaces the
        // text about the opened notification.
        EXPECT_EQ(gameController::extraMessage, c.extraMessage);
        EXPECT_EQ(flag(state::kLevelOff), c.leveloff);
        EXPECT_EQ(flag(state::kCarOff), c.caroff);
        eng().step();
        EXPECT_EQ(eng().activeSceneName(), "Start") << "no scene is loaded for a notification";
    }
}

// Unlike a notification, a click in an in-app message also changes the scene. The name must match
// exactly, including case; another name is logged and kept as the message but leaves store and
// scene alone.
TEST_F(PushControllerTest, AnInAppClickOnLevelOrCarStoresTheLinkAndLoadsItsSceneAtOnce) {
    struct Case {
        const char* click;
        std::optional<int32_t> leveloff, caroff;
        const char* scene;
    };
    for (Case c : {Case{"car", std::nullopt, 50, "CarSelection"},
                   {"level", 50, std::nullopt, "LevelSelect"},
                   {"Level", std::nullopt, std::nullopt, "Start"},
                   {"CAR", std::nullopt, std::nullopt, "Start"},
                   {"cars", std::nullopt, std::nullopt, "Start"},
                   {"", std::nullopt, std::nullopt, "Start"}}) {
        SCOPED_TRACE(std::string("click '") + c.click + "'");
        restart();
        boot();
        m_log.clear();
        send({"inapp", "--click", c.click});
        eng().step();
        std::string line = std::string("In-App Message opened with action.clickName ") + c.click;
        EXPECT_EQ(m_log.count(line), 1);
        EXPECT_EQ(gameController::extraMessage, line);
        EXPECT_EQ(flag(state::kLevelOff), c.leveloff);
        EXPECT_EQ(flag(state::kCarOff), c.caroff);
        EXPECT_EQ(eng().activeSceneName(), c.scene)
            << "loaded at the end of the frame that delivered the click";
    }
}

// ---- the inbox, end to end ----

TEST_F(PushControllerTest, AMessageLeftWhileTheGameWasNotRunningIsDeliveredAfterTheNextInit) {
    // Sent before the SDK is installed, so the message lies in the inbox as a file until a
    // controller has set the push service up.
    send({"open", "--body", "Come back", "--data", R"({"level":1})", "--button", "play"});
    rt();
    ASSERT_TRUE(eng().loadSceneNow("MainMenu")); // no push controller yet
    // Thirty frames with the SDK installed but no controller: the message must stay undelivered,
    // or it would be used up before a handler exists.
    frames(30);
    EXPECT_FALSE(flag(state::kLevelOff)) << "not before the SDK is set up";
    ASSERT_TRUE(eng().loadSceneNow("Start"));
    frames(2);
    EXPECT_EQ(flag(state::kLevelOff), 50);
    EXPECT_TRUE(m_log.contains("HandleNotificationOpened body: Come back"));
    EXPECT_TRUE(fs::is_empty(m_data.path() + "/push-inbox")) << "processed messages are removed";
}

TEST_F(PushControllerTest, MalformedMessagesAreLoggedOnceSetAsideAndStoreNothing) {
    struct Case {
        const char* name;
        std::string text;
    };
    // Most of these would store a link if they were handled leniently, such as the unknown kind
    // that still carries a click on "car". The binary case gives its length explicitly, because it
    // begins with a zero byte and would otherwise end up as an empty string.
    const Case cases[] = {
        {"bad JSON", R"({"kind":"inapp","click":"level")"},
        {"wrong type of data", R"({"kind":"open","button":"b","data":["level"]})"},
        {"wrong type of click", R"({"kind":"inapp","click":["car"]})"},
        {"unknown kind", R"({"kind":"deeplink","click":"car"})"},
        {"field of another kind", R"({"kind":"inapp","click":"car","data":{"car":1}})"},
        {"huge",
         R"({"kind":"open","button":"b","data":{"level":1},"body":")" + std::string(70000, 'x') + "\"}"},
        {"nested too deep", R"({"kind":"open","button":"b","data":{"level":)" + std::string(40, '[') +
                                std::string(40, ']') + "}}"},
        {"binary", std::string("\x00\xff\x7f{\"kind\"", 9)},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        restart();
        boot();
        m_log.clear();
        put("msg.json", c.text);
        frames(2);
        EXPECT_EQ(m_log.countStartingWith("error: push inbox: rejected msg.json: "), 1);
        EXPECT_EQ(m_log.countStartingWith("error: "), 1) << "one line, nothing else goes wrong";
        EXPECT_TRUE(linesStarting({"HandleNotification", "[HandleNotification", "In-App"}).empty());
        EXPECT_FALSE(flag(state::kLevelOff));
        EXPECT_FALSE(flag(state::kCarOff));
        // The rejected file is moved and not deleted. It has to leave the inbox itself, or the
        // second of the two frames would report it again.
        EXPECT_TRUE(fs::exists(m_data.path() + "/push-inbox/rejected/msg.json"));
        EXPECT_FALSE(fs::exists(m_data.path() + "/push-inbox/msg.json"));
        EXPECT_EQ(eng().activeSceneName(), "Start");
        // Every case uses the name msg.json, so the whole inbox goes, including the rejected copy.
        // Otherwise the next case would find the file of this one already there.
        fs::remove_all(m_data.path() + "/push-inbox");
    }
}

TEST_F(PushControllerTest, TheRunningGamePicksUpEachMessageWithinAFrame) {
    boot();
    // A single step after each message must be enough, so the inbox is read every frame, not at
    // longer intervals or only at start-up.
    for (int i = 0; i < 3; ++i) {
        send({"receive", "--body", std::to_string(i)});
        eng().step();
        EXPECT_TRUE(m_log.contains("HandleNotificationReceived body: " + std::to_string(i)));
    }
}

} // namespace
