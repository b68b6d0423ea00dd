#include "SdkFixture.h"

#include "sdk/Push.h"
#include "sdk/PushCommand.h"
#include "sdk/PushInbox.h"
#include "sdk/PushMessage.h"

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace kb;
using namespace kb::test;
using sdk::PushMessage;
using sdk::PushMessageKind;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file()) out.push_back(it->path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// ---- the message format ----

TEST(PushMessageFormat, GoodMessagesParseAndWriteBackTheSame) {
    struct Case {
        const char* text;
        PushMessageKind kind;
        const char* body;
        const char* data; // JSON text of the data, or null
        const char* button;
        const char* click;
    };
    const Case cases[] = {
        {R"({"kind":"receive","body":"Hello"})", PushMessageKind::Receive, "Hello", nullptr, nullptr, ""},
        {R"({"kind":"receive"})", PushMessageKind::Receive, "", nullptr, nullptr, ""},
        {R"({"kind":"receive","body":null,"data":null})", PushMessageKind::Receive, "", nullptr, nullptr, ""},
        {R"({"kind":"open","body":"b","data":{"level":"3","car":2}})", PushMessageKind::Open, "b",
         R"({"level":"3","car":2})", nullptr, ""},
        {R"({"kind":"open","data":{},"button":"b1"})", PushMessageKind::Open, "", "{}", "b1", ""},
        {R"({"kind":"open","button":""})", PushMessageKind::Open, "", nullptr, nullptr,
         ""}, // an empty id is no button
        {R"({"kind":"inapp","click":"car"})", PushMessageKind::InApp, "", nullptr, nullptr, "car"},
        {R"({"kind":"inapp","click":""})", PushMessageKind::InApp, "", nullptr, nullptr, ""},
        {"  {\"body\":\"\\u00e9t\\u00e9\",\"kind\":\"receive\"}\n", PushMessageKind::Receive,
         "\xc3\xa9t\xc3\xa9", nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto r = sdk::parsePushMessage(c.text);
        ASSERT_TRUE(r.message) << r.error;
        EXPECT_TRUE(r.error.empty());
        const PushMessage& m = *r.message;
        EXPECT_EQ(m.kind, c.kind);
        EXPECT_EQ(m.body, c.body);
        EXPECT_EQ(m.data.has_value(), c.data != nullptr);
        if (c.data && m.data) {
            EXPECT_EQ(sdk::Push::jsonText(*m.data), c.data) << "keys keep their order";
        }
        EXPECT_EQ(m.button.has_value(), c.button != nullptr);
        if (c.button && m.button) {
            EXPECT_EQ(*m.button, c.button);
        }
        EXPECT_EQ(m.click, c.click);
        auto again = sdk::parsePushMessage(m.toJson());
        ASSERT_TRUE(again.message) << again.error;
        EXPECT_EQ(*again.message, m);
    }
}

TEST(PushMessageFormat, MalformedMessagesAreRefusedWithOneLineSayingWhy) {
    struct Case {
        std::string text;
        const char* reason; // a part of the error
    };
    const std::string deep = std::string(17, '[') + std::string(17, ']');
    const std::string deepData =
        R"({"kind":"receive","data":)" + std::string(16, '{') + R"("a":1)" + std::string(16, '}') + "}";
    const std::string huge =
        R"({"kind":"receive","body":")" + std::string(PushMessage::kMaxBytes, 'x') + R"("})";
    const Case cases[] = {
        {"", "not valid JSON"},
        {"{", "not valid JSON"},
        {R"({"kind":"receive",})", "not valid JSON"},
        {"{\"kind\":\"receive\",\"body\":\"\xff\xfe\"}", "not valid JSON"}, // not UTF-8
        {"[]", "expected a JSON object, found array"},
        {"null", "expected a JSON object, found null"},
        {"42", "expected a JSON object, found number"},
        {R"("receive")", "expected a JSON object, found string"},
        {"{}", "no \"kind\""},
        {R"({"kind":1})", "\"kind\" must be a string, found number"},
        {R"({"kind":"shout"})", "unknown kind \"shout\""},
        {R"({"kind":"Receive"})", "unknown kind \"Receive\""},
        {R"({"kind":"receive","body":5})", "\"body\" must be a string, found number"},
        {R"({"kind":"receive","data":[1,2]})", "\"data\" must be an object, found array"},
        {R"({"kind":"receive","data":"level"})", "\"data\" must be an object, found string"},
        {R"({"kind":"open","button":7})", "\"button\" must be a string, found number"},
        {R"({"kind":"receive","button":"b1"})", "unexpected field \"button\" in a receive message"},
        {R"({"kind":"open","click":"car"})", "unexpected field \"click\" in a open message"},
        {R"({"kind":"inapp","body":"x","click":"car"})", "unexpected field \"body\" in an inapp message"},
        {R"({"kind":"inapp"})", "an inapp message needs \"click\""},
        {R"({"kind":"inapp","click":null})", "\"click\" must be a string, found null"},
        {R"({"kind":"receive","colour":"red"})", "unexpected field \"colour\""},
        {deep, "nested deeper than 16 levels"},
        {deepData, "nested deeper than 16 levels"},
        {huge, "too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        auto r = sdk::parsePushMessage(c.text);
        EXPECT_FALSE(r.message);
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << r.error;
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
        EXPECT_LT(r.error.size(), 300u);
    }
}

TEST(PushMessageFormat, OutsideTextInAnErrorIsShortAndPrintable) {
    auto r = sdk::parsePushMessage("{\"kind\":\"\\n\\u0007" + std::string(500, 'k') + "\"}");
    ASSERT_FALSE(r.message);
    EXPECT_EQ(r.error.rfind("unknown kind \"??kkk", 0), 0u) << r.error;
    EXPECT_LT(r.error.size(), 100u);
    for (char c : r.error)
        EXPECT_TRUE(c >= 0x20 && c < 0x7f) << int(c);
}

// ---- the command ----

class PushCommandTest : public ::testing::Test {
  protected:
    int run(std::vector<std::string> args) {
        out.str({});
        err.str({});
        return sdk::pushCommand(args, data.path(), out, err);
    }
    std::string inbox() const { return data.path() + "/push-inbox"; }
    ScratchDir data;
    std::ostringstream out, err;
};

TEST_F(PushCommandTest, EachKindWritesOneMessageTheGameReadsBack) {
    struct Case {
        std::vector<std::string> args;
        PushMessage expected;
    };
    PushMessage receive{PushMessageKind::Receive, "Hi there", std::nullopt, std::nullopt, ""};
    PushMessage open{PushMessageKind::Open, "Your car",
                     sdk::PushDictionary::parse(R"({"car":1,"level":"x"})"), "btn", ""};
    PushMessage inapp{PushMessageKind::InApp, "", std::nullopt, std::nullopt, "level"};
    const Case cases[] = {
        {{"receive", "--body", "Hi there"}, receive},
        {{"push", "open", "--body", "Your car", "--data", R"({"car":1,"level":"x"})", "--button", "btn"},
         open},
        {{"inapp", "--click", "level"}, inapp},
    };
    for (const Case& c : cases) {
        fs::remove_all(inbox());
        ASSERT_EQ(run(c.args), 0) << err.str();
        auto files = filesIn(inbox());
        ASSERT_EQ(files.size(), 1u) << "one file and no temp file left behind";
        EXPECT_EQ(files[0].substr(files[0].size() - 5), ".json");
        EXPECT_NE(files[0][0], '.');
        auto r = sdk::parsePushMessage(readFile(inbox() + "/" + files[0]));
        ASSERT_TRUE(r.message) << r.error;
        EXPECT_EQ(*r.message, c.expected);
        EXPECT_NE(out.str().find("push: queued"), std::string::npos);
    }
}

TEST_F(PushCommandTest, MessagesSortInTheOrderTheyWereSent) {
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(run({"receive", "--body", std::to_string(i)}), 0);
    auto files = filesIn(inbox());
    ASSERT_EQ(files.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(sdk::parsePushMessage(readFile(inbox() + "/" + files[i])).message->body, std::to_string(i));
}

TEST_F(PushCommandTest, BadArgumentsAreExplainedAndWriteNothing) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{}, "say what to deliver"},
        {{"shout"}, "unknown kind 'shout'"},
        {{"receive", "--body"}, "--body needs a value"},
        {{"receive", "--loud", "x"}, "unknown option --loud"},
        {{"receive", "--verbose"}, "unknown option --verbose"},
        {{"receive", "--data", "[1]"}, "--data must be a JSON object"},
        {{"receive", "--data", "{oops"}, "--data must be a JSON object"},
        {{"receive", "--button", "b"}, "--button does not apply to a receive message"},
        {{"open", "--click", "car"}, "--click does not apply to a open message"},
        {{"inapp", "--body", "x", "--click", "car"}, "--body does not apply to an inapp message"},
        {{"inapp"}, "an inapp message needs --click NAME"},
        {{"open", "--button", ""}, "--button needs an action id"},
        {{"receive", "--data-dir", ""}, "no data dir"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(run(c.args), 2);
        EXPECT_NE(err.str().find(c.says), std::string::npos) << err.str();
        EXPECT_TRUE(filesIn(inbox()).empty());
    }
}

TEST_F(PushCommandTest, AMessageTooLargeForTheGameIsRefusedBeforeItIsWritten) {
    EXPECT_EQ(run({"receive", "--body", std::string(PushMessage::kMaxBytes, 'x')}), 2);
    EXPECT_NE(err.str().find("would be rejected: too large"), std::string::npos);
    EXPECT_TRUE(filesIn(inbox()).empty());
}

TEST_F(PushCommandTest, AnUnwritableInboxIsAnErrorNotACrash) {
    std::ofstream(data.file("push-inbox")) << "a file where the folder should be";
    EXPECT_EQ(run({"receive", "--body", "x"}), 1);
    EXPECT_NE(err.str().find("push: cannot"), std::string::npos) << err.str();
}

// ---- the inbox ----

class PushInboxTest : public ::testing::Test {
  protected:
    void put(const std::string& name, const std::string& text) { data.write("push-inbox/" + name, text); }
    std::string dir() const { return data.path() + "/push-inbox"; }
    ScratchDir data;
    LogCapture log;
};

TEST_F(PushInboxTest, GoodMessagesComeInNameOrderAndTheirFilesGo) {
    sdk::PushInbox inbox(dir(), 30);
    EXPECT_TRUE(inbox.poll(1).empty()) << "no folder yet";
    put("002.json", R"({"kind":"receive","body":"second"})");
    put("001.json", R"({"kind":"inapp","click":"car"})");
    put(".003.tmp", "half written");
    put("notes.txt", "not a message");
    auto got = inbox.poll(2);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].fileName, "001.json");
    EXPECT_EQ(got[0].message.click, "car");
    EXPECT_EQ(got[1].message.body, "second");
    EXPECT_EQ(filesIn(dir()), (std::vector<std::string>{".003.tmp", "notes.txt"}));
    EXPECT_TRUE(inbox.poll(3).empty());
}

TEST_F(PushInboxTest, BadMessagesAreSetAsideWithOneLineEach) {
    sdk::PushInbox inbox(dir(), 30);
    put("a.json", "{not json");
    put("b.json", R"({"kind":"open","button":3})");
    const std::string big =
        R"({"kind":"receive","body":")" + std::string(PushMessage::kMaxBytes + 10, 'x') + "\"}";
    put("c.json", big);
    put("d.json", R"({"kind":"teleport"})");
    put("e.json", R"({"kind":"receive","body":"fine"})");
    auto got = inbox.poll(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message.body, "fine");
    EXPECT_EQ(log.countStartingWith("error: push inbox: rejected "), 4);
    EXPECT_TRUE(
        log.contains("error: push inbox: rejected d.json: unknown kind \"teleport\" (receive, open or inapp) "
                     "(moved to rejected/)"));
    int tooLarge = 0;
    for (auto& l : log.lines())
        tooLarge += l.rfind(std::string("error: push inbox: rejected c.json: too large (") +
                                std::to_string(big.size()) + " bytes",
                            0) == 0;
    EXPECT_EQ(tooLarge, 1);
    EXPECT_EQ(filesIn(inbox.rejectedDir()),
              (std::vector<std::string>{"a.json", "b.json", "c.json", "d.json"}));
    EXPECT_TRUE(filesIn(dir()).empty());
    EXPECT_EQ(inbox.rejected(), 4);
    put("a.json", "{again");
    inbox.poll(2);
    EXPECT_EQ(filesIn(inbox.rejectedDir()),
              (std::vector<std::string>{"a-1.json", "a.json", "b.json", "c.json", "d.json"}))
        << "an earlier reject of the same name is kept";
}

TEST_F(PushInboxTest, TheFolderIsListedWhenItChangesAndOtherwiseOnlyEveryFewFrames) {
    sdk::PushInbox inbox(dir(), 30);
    fs::create_directories(dir());
    inbox.poll(1);
    EXPECT_EQ(inbox.listings(), 1);
    for (int f = 2; f < 31; ++f)
        inbox.poll(f);
    EXPECT_EQ(inbox.listings(), 1) << "an unchanged folder costs a stat a frame";
    inbox.poll(31);
    EXPECT_EQ(inbox.listings(), 2);
    std::string error;
    ASSERT_FALSE(sdk::writeInboxFile(dir(), R"({"kind":"receive"})", error).empty()) << error;
    EXPECT_EQ(inbox.poll(32).size(), 1u) << "a new file shows in the folder's mtime";
}

TEST_F(PushInboxTest, AFloodIsTakenInPortionsFrameByFrame) {
    sdk::PushInbox inbox(dir(), 30);
    for (int i = 0; i < 40; ++i)
        put(std::string("m").append(std::to_string(100 + i)).append(".json"), R"({"kind":"receive"})");
    EXPECT_EQ(inbox.poll(1).size(), sdk::PushInbox::kMaxPerPoll);
    EXPECT_EQ(inbox.poll(2).size(), 40 - sdk::PushInbox::kMaxPerPoll);
    EXPECT_TRUE(filesIn(dir()).empty());
}

// ---- the service ----

class PushServiceTest : public SdkFixture {
  protected:
    void SetUp() override {
        SdkFixture::SetUp();
        install(sdk::SdkConfig::forTests(m_data.path()));
    }
    void init(const std::string& appId = "app-1") {
        sdk::Push::startInit(appId)
            .handleNotificationReceived([this](const sdk::PushNotification& n) { received.push_back(n); })
            .handleNotificationOpened([this](const sdk::PushOpenedResult& r) { opened.push_back(r); })
            .handleInAppMessageClicked(
                [this](const sdk::InAppMessageAction& a) { clicks.push_back(a.clickName); })
            .endInit();
    }
    void send(std::vector<std::string> args) {
        std::ostringstream o, e;
        ASSERT_EQ(sdk::pushCommand(args, m_data.path(), o, e), 0) << e.str();
    }
    ScratchDir m_data;
    std::vector<sdk::PushNotification> received;
    std::vector<sdk::PushOpenedResult> opened;
    std::vector<std::string> clicks;
};

TEST_F(PushServiceTest, InboxMessagesWaitForTheEndOfInitialisation) {
    send({"receive", "--body", "left while away", "--data", R"({"level":1})"});
    frames(10);
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(filesIn(m_data.path() + "/push-inbox").size(), 1u) << "still in the folder";
    init();
    eng().step();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].payload.body, "left while away");
    ASSERT_TRUE(received[0].payload.additionalData);
    EXPECT_EQ(sdk::Push::jsonText(*received[0].payload.additionalData), R"({"level":1})");
    EXPECT_FALSE(received[0].payload.notificationId.empty());
    EXPECT_TRUE(filesIn(m_data.path() + "/push-inbox").empty());
}

TEST_F(PushServiceTest, EachKindReachesItsHandlerWithItsRecord) {
    init();
    sdk::Push::setInFocusDisplaying(sdk::PushDisplayType::Notification);
    send({"receive", "--body", "r"});
    send({"open", "--body", "o", "--button", "b7"});
    send({"open", "--body", "tap"});
    send({"inapp", "--click", "level"});
    eng().step();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].displayType, sdk::PushDisplayType::Notification);
    EXPECT_FALSE(received[0].payload.additionalData);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0].notification.payload.body, "o");
    EXPECT_EQ(opened[0].action.actionId, "b7");
    EXPECT_FALSE(opened[1].action.actionId);
    EXPECT_EQ(clicks, std::vector<std::string>{"level"});
}

TEST_F(PushServiceTest, TheInFocusModeIsTheDisplayTypeOfWhatArrives) {
    init();
    for (auto mode :
         {sdk::PushDisplayType::InAppAlert, sdk::PushDisplayType::None, sdk::PushDisplayType::Notification}) {
        sdk::Push::setInFocusDisplaying(mode);
        rt().push().deliver({PushMessageKind::Receive, "x", std::nullopt, std::nullopt, ""});
        eng().step();
        ASSERT_FALSE(received.empty());
        EXPECT_EQ(received.back().displayType, mode);
    }
    EXPECT_STREQ(sdk::pushDisplayTypeName(sdk::PushDisplayType::InAppAlert), "InAppAlert");
}

TEST_F(PushServiceTest, RequiredConsentHoldsEverythingBackUntilGiven) {
    sdk::Push::setRequiresUserPrivacyConsent(true);
    init();
    send({"receive"});
    rt().push().deliver({PushMessageKind::InApp, "", std::nullopt, std::nullopt, "car"});
    frames(5);
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(sdk::Push::getPermissionSubscriptionState().permissionStatus.status,
              sdk::PushPermissionStatus::NotDetermined)
        << "the device does not register either";
    sdk::Push::provideUserConsent(true);
    frames(2);
    EXPECT_EQ(received.size(), 1u);
    EXPECT_EQ(clicks, std::vector<std::string>{"car"});
    EXPECT_EQ(sdk::Push::getPermissionSubscriptionState().permissionStatus.status,
              sdk::PushPermissionStatus::Authorized);
}

TEST_F(PushServiceTest, InAppClicksWaitWhileInAppMessagesArePaused) {
    init();
    sdk::Push::pauseInAppMessages(true);
    rt().push().deliver({PushMessageKind::InApp, "", std::nullopt, std::nullopt, "car"});
    rt().push().deliver({PushMessageKind::Receive, "r", std::nullopt, std::nullopt, ""});
    eng().step();
    EXPECT_TRUE(clicks.empty());
    EXPECT_EQ(received.size(), 1u) << "notifications are not in-app messages";
    sdk::Push::pauseInAppMessages(false);
    EXPECT_EQ(clicks, std::vector<std::string>{"car"});
}

TEST_F(PushServiceTest, ObserversHearTheDeviceRegisterAndScriptedChanges) {
    std::vector<std::string> heard;
    int p = sdk::Push::addPermissionObserver(
        [&](const sdk::PushPermissionStateChanges& c) { heard.push_back("permission " + c.toString()); });
    sdk::Push::addSubscriptionObserver([&](const sdk::PushSubscriptionStateChanges& c) {
        heard.push_back("subscription " + c.from.userId + ">" + (c.to.subscribed ? "subscribed" : "not"));
    });
    sdk::Push::addEmailSubscriptionObserver(
        [&](const sdk::PushEmailSubscriptionStateChanges& c) { heard.push_back("email " + c.toString()); });
    init("app-42");
    eng().step();
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(
        heard[0],
        R"(permission {"from":{"status":"NotDetermined","hasPrompted":false},"to":{"status":"Authorized","hasPrompted":true}})");
    EXPECT_EQ(heard[1], "subscription >subscribed");
    auto st = sdk::Push::getPermissionSubscriptionState();
    EXPECT_EQ(st.subscriptionStatus.userId.size(), 36u);
    EXPECT_TRUE(st.subscriptionStatus.subscribed);
    rt().push().raiseEmailSubscriptionChange({"e-1", "a@b.c", true});
    sdk::Push::removeObserver(p);
    rt().push().raisePermissionChange({sdk::PushPermissionStatus::Denied, true});
    eng().step();
    ASSERT_EQ(heard.size(), 3u) << "the removed observer hears nothing";
    EXPECT_EQ(
        heard[2],
        R"(email {"from":{"emailUserId":"","emailAddress":"","subscribed":false},"to":{"emailUserId":"e-1","emailAddress":"a@b.c","subscribed":true}})");
}

TEST_F(PushServiceTest, TriggersAreAddedReadAndRemoved) {
    sdk::Push::addTrigger("key", "value");
    EXPECT_EQ(sdk::Push::getTriggerValue("key"), nlohmann::json("value"));
    sdk::Push::addTriggers({{"key1", "value1"}, {"key2", 2}});
    EXPECT_EQ(sdk::Push::getTriggerValue("key2"), nlohmann::json(2));
    EXPECT_EQ(rt().push().triggers().size(), 3u);
    sdk::Push::removeTriggerForKey("key");
    EXPECT_FALSE(sdk::Push::getTriggerValue("key"));
    sdk::Push::removeTriggersForKeys({"key1", "key2", "never"});
    EXPECT_TRUE(rt().push().triggers().empty());
}

TEST_F(PushServiceTest, TheLogLevelDecidesWhetherTheSdkTalks) {
    sdk::Push::setLogLevel(sdk::PushLogLevel::None, sdk::PushLogLevel::None);
    init();
    rt().push().deliver({PushMessageKind::Receive, "x", std::nullopt, std::nullopt, ""});
    eng().step();
    EXPECT_EQ(m_log.countStartingWith("push: "), 0);
    sdk::Push::setLogLevel(sdk::PushLogLevel::Verbose, sdk::PushLogLevel::None);
    EXPECT_EQ(rt().push().visualLevel(), sdk::PushLogLevel::None);
    rt().push().deliver({PushMessageKind::Receive, "x", std::nullopt, std::nullopt, ""});
    eng().step();
    EXPECT_EQ(m_log.countStartingWith("push: delivering receive message"), 1);
}

TEST(PushJson, ADictionaryBecomesCompactJsonInItsOwnOrder) {
    auto d = sdk::PushDictionary::parse(R"({"z": 1, "a": [true, null], "m": {"k": "v\"q"}})");
    EXPECT_EQ(sdk::Push::jsonText(d), R"({"z":1,"a":[true,null],"m":{"k":"v\"q"}})");
    EXPECT_EQ(sdk::Push::jsonText(sdk::PushDictionary::object()), "{}");
}

TEST(PushWithoutSdk, EveryCallIsSafeAndReturnsNothing) {
    sdk::Push::setLogLevel(sdk::PushLogLevel::Verbose, sdk::PushLogLevel::None);
    sdk::Push::startInit("x").handleNotificationReceived([](const sdk::PushNotification&) {}).endInit();
    sdk::Push::addTrigger("k", 1);
    EXPECT_FALSE(sdk::Push::getTriggerValue("k"));
    EXPECT_EQ(sdk::Push::addPermissionObserver([](const sdk::PushPermissionStateChanges&) {}), 0);
    EXPECT_EQ(sdk::Push::getPermissionSubscriptionState().subscriptionStatus.userId, "");
}

} // namespace
