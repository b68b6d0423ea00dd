#include "SdkFixture.h"

#include "sdk/AndroidBridge.h"

using namespace kb;
using namespace kb::test;
using sdk::AndroidBridge;
using sdk::AndroidJavaClass;
using sdk::AndroidJavaObject;
using sdk::JavaValue;

namespace {

// The bridge records into the engine running on this thread: this fixture's own.
class AndroidBridgeTest : public ::testing::Test {
  protected:
    // The lambda reads the member each time the bridge asks for the time, so a test moves time
    // just by assigning to now.
    void SetUp() override { AndroidBridge::setClock([this] { return now; }); }
    // The share the main menu sends, call for call.
    void share(const std::string& subject, const std::string& text) {
        AndroidJavaClass intentClass("android.content.Intent");
        auto intent = std::make_shared<AndroidJavaObject>("android.content.Intent");
        // Reading a static field is itself logged, and the argument is evaluated before the call,
        // so ACTION_SEND precedes setAction in the call log.
        intent->call("setAction", {intentClass.getStatic("ACTION_SEND")});
        intent->call("setType", {std::string("text/plain")});
        intent->call("putExtra", {intentClass.getStatic("EXTRA_SUBJECT"), subject});
        intent->call("putExtra", {intentClass.getStatic("EXTRA_TEXT"), text});
        AndroidJavaClass::currentActivity()->call("startActivity", {JavaValue(intent)});
    }
    Engine m_engine;
    double now = 100;
    LogCapture log;
};

TEST_F(AndroidBridgeTest, ASendIntentStartedOnTheActivityBecomesAShareForTheHandler) {
    std::vector<sdk::ShareRecord> handled;
    // The handler holds a reference to the local vector, so it must not run after this test body
    // ends. No frame is stepped before the checks, so it has to run during startActivity.
    AndroidBridge::setShareHandler([&](const sdk::ShareRecord& r) { handled.push_back(r); });
    share("Kerbloom game", "https://example.com/x");
    ASSERT_EQ(AndroidBridge::shares().size(), 1u);
    const auto& s = AndroidBridge::shares()[0];
    EXPECT_EQ(s.action, "android.intent.action.SEND");
    EXPECT_EQ(s.type, "text/plain");
    EXPECT_EQ(s.subject, "Kerbloom game");
    EXPECT_EQ(s.text, "https://example.com/x");
    EXPECT_EQ(s.startedAt, 100);
    ASSERT_EQ(handled.size(), 1u);
    EXPECT_EQ(handled[0].text, s.text);
    // Constructing an AndroidJavaClass leaves no entry, while constructing an object logs <init>.
    // The activity's <init> comes late because the first currentActivity() call creates it.
    EXPECT_EQ(
        AndroidBridge::callLog(),
        (std::vector<std::string>{"android.content.Intent.<init>", "android.content.Intent.ACTION_SEND",
                                  "android.content.Intent.setAction", "android.content.Intent.setType",
                                  "android.content.Intent.EXTRA_SUBJECT", "android.content.Intent.putExtra",
                                  "android.content.Intent.EXTRA_TEXT", "android.content.Intent.putExtra",
                                  "android.app.Activity.<init>", "android.app.Activity.startActivity"}));
    EXPECT_TRUE(log.lines().empty()) << "nothing to warn about";
    // The share started at 100, so it must still show after 3.4 seconds and be gone after 3.6. The
    // exact cutoff between them is not pinned.
    now = 103.4;
    EXPECT_NE(AndroidBridge::visibleShare(now), nullptr);
    now = 103.6;
    EXPECT_EQ(AndroidBridge::visibleShare(now), nullptr);
}

TEST_F(AndroidBridgeTest, TheCurrentActivityIsOneObjectThatRecordsItsCalls) {
    auto a = AndroidJavaClass::currentActivity();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->className(), "android.app.Activity");
    // Compares identity, not contents: repeated calls must return the same object, or its recorded
    // calls would be split.
    EXPECT_EQ(AndroidJavaClass::currentActivity(), a);
    share("s", "t");
    // Stops the test here if nothing was recorded, since back() on an empty vector is undefined.
    ASSERT_FALSE(a->calls().empty());
    EXPECT_EQ(a->calls().back().method, "startActivity");
    AndroidBridge::clearRecords();
    EXPECT_NE(AndroidJavaClass::currentActivity(), a) << "a new session gets a new activity";
}

TEST_F(AndroidBridgeTest, IntentsThatAreNotASendOrMisspeltCallsAreWarnedAbout) {
    auto intent = std::make_shared<AndroidJavaObject>("android.content.Intent");
    intent->call("setAction", {std::string("android.intent.action.VIEW")});
    intent->call("putExtras", {std::string("x")});
    AndroidJavaClass::currentActivity()->call("startActivity", {JavaValue(intent)});
    AndroidJavaClass::currentActivity()->call("startActivity", {std::string("not an intent")});
    AndroidJavaClass("android.content.Intent").getStatic("EXTRA_NOPE");
    EXPECT_TRUE(AndroidBridge::shares().empty());
    // The accepted setAction adds no line. The other four calls warn once each, in call order, and
    // none throws or produces a share.
    EXPECT_EQ(
        log.lines(),
        (std::vector<std::string>{
            "warning: android bridge: android.content.Intent.putExtras has no desktop behaviour (or wrong "
            "arguments)",
            "warning: android bridge: no desktop activity handles the intent action "
            "'android.intent.action.VIEW'",
            "warning: android bridge: startActivity needs an android.content.Intent",
            "warning: android bridge: no static field android.content.Intent.EXTRA_NOPE on the desktop"}));
}

TEST_F(AndroidBridgeTest, AnIntentReadsBackWhatItWasGiven) {
    AndroidJavaObject intent("android.content.Intent", {std::string("android.intent.action.SEND")});
    intent.call("putExtra", {std::string("k"), std::string("v1")});
    intent.call("putExtra", {std::string("k"), std::string("v2")});
    EXPECT_EQ(std::get<std::string>(intent.call("getAction")), "android.intent.action.SEND");
    EXPECT_EQ(std::get<std::string>(intent.call("getStringExtra", {std::string("k")})), "v2");
    // Two putExtra calls and two getters make four: reads are recorded too, but the constructor is
    // not.
    EXPECT_EQ(intent.calls().size(), 4u);
}

TEST_F(AndroidBridgeTest, ALongToastIsRecordedWithItsTimeAndShowsForThreeAndAHalfSeconds) {
    sdk::LongToast("first");
    now = 101;
    sdk::LongToast("second");
    ASSERT_EQ(AndroidBridge::toasts().size(), 2u);
    EXPECT_EQ(AndroidBridge::toasts()[0].text, "first");
    EXPECT_EQ(AndroidBridge::toasts()[0].shownAt, 100);
    EXPECT_EQ(AndroidBridge::toasts()[1].shownAt, 101);
    // The first toast covers 100 up to but not including 103.5. The second, requested at 101,
    // starts at 103.5 and ends at 107, not at 104.5.
    struct Case {
        double at;
        const char* visible; // null: none
    };
    // Android shows toasts one after another: the second waits for the first.
    for (Case c : {Case{99.9, nullptr},
                   {100, "first"},
                   {103.49, "first"},
                   {103.5, "second"},
                   {106.99, "second"},
                   {107, nullptr}}) {
        const sdk::Toast* t = AndroidBridge::visibleToast(c.at);
        if (c.visible) {
            ASSERT_NE(t, nullptr) << c.at;
            EXPECT_EQ(t->text, c.visible) << c.at;
        } else {
            EXPECT_EQ(t, nullptr) << c.at;
        }
    }
    EXPECT_EQ(AndroidBridge::callLog(),
              (std::vector<std::string>{"android.widget.Toast.makeText", "android.widget.Toast.show",
                                        "android.widget.Toast.makeText", "android.widget.Toast.show"}));
    AndroidBridge::clearRecords();
    EXPECT_TRUE(AndroidBridge::toasts().empty());
    EXPECT_TRUE(AndroidBridge::callLog().empty());
}

class AndroidBridgeInstallTest : public SdkFixture {};

TEST_F(AndroidBridgeInstallTest, TheInstalledSdkTimesToastsByTheEnginesUnscaledClock) {
    install();
    eng().setTimeScale(0);
    // With time scale 0 the scaled clock would stand still. Ninety frames giving 1.5 seconds means
    // 1/60 second each, and the tolerance absorbs rounding.
    frames(90);
    sdk::LongToast("paused");
    ASSERT_EQ(sdk::AndroidBridge::toasts().size(), 1u);
    EXPECT_NEAR(sdk::AndroidBridge::toasts()[0].shownAt, 1.5, 1e-4);
}

} // namespace
