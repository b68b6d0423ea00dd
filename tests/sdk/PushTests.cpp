/*
 * Follows a push message from the command line to the game's handlers, first stage by stage, then
 * whole. pushCommand turns arguments into one JSON file in the push-inbox folder; PushInbox polls
 * that folder once a frame, parses files in name order, and removes or sets them aside; the push
 * service hands the parsed messages to handlers once initialisation has ended. The command and the
 * inbox share one message format and its limits on size and depth, so what one writes the other
 * must accept. A delivery record beside the folder keeps an unremovable message from arriving
 * twice.
 */
#include "SdkFixture.h"
#include "tests/support/ReadOnlyFolder.h"

#include "sdk/Push.h"
#include "sdk/PushCommand.h"
#include "sdk/PushInbox.h"
#include "sdk/PushMessage.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

using namespace kb;
using namespace kb::test;
using sdk::PushMessage;
using sdk::PushMessageKind;
namespace fs = std::filesystem;

namespace {

// Lists the file names in a folder, sorted, because directory order is unspecified. A missing
// folder gives an empty list through the error code instead of an exception, so a test can ask
// before the inbox exists. Subfolders such as rejected/ are left out; a link to a regular file
// would count, since is_regular_file() follows links.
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
    // Null in data or button means the field must be absent from the parsed message, which differs
    // from an empty value: data {} is present and expected as the text {}, while an empty button
    // id counts as none.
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
    // 17 arrays inside each other, one more than the 16 allowed. The text is valid JSON but not an
    // object, so the expected reason shows that depth is found before the top-level type is
    // judged.
    const std::string deep = std::string(17, '[') + std::string(17, ']');
    const std::string deepData =
        R"({"kind":"receive","data":)" + std::string(16, '{') + R"("a":1)" + std::string(16, '}') + "}";
    // The body alone has kMaxBytes characters, so the JSON around it is what takes the text past
    // the limit; the size counts for the whole message, not for the body.
    const std::string huge =
        R"({"kind":"receive","body":")" + std::string(PushMessage::kMaxBytes, 'x') + R"("})";
    // Kinds are compared exactly, so Receive is unknown. A click of null is refused although a
    // null body or data counts as absent, because an inapp message cannot do without its click.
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
        // The inbox logs this text on one line, so neither a line break nor an unbounded quote
        // from the message may get into it.
        EXPECT_EQ(r.error.find('\n'), std::string::npos);
        EXPECT_LT(r.error.size(), 300u);
    }
}

TEST(PushMessageFormat, OutsideTextInAnErrorIsShortAndPrintable) {
    // The JSON escapes decode to a line feed and a bell, and each turns into one question mark, so
    // the cleaning must happen after decoding. Of the 500 letters only a short start may be
    // quoted: the whole error stays under 100 characters.
    auto r = sdk::parsePushMessage("{\"kind\":\"\\n\\u0007" + std::string(500, 'k') + "\"}");
    ASSERT_FALSE(r.message);
    EXPECT_EQ(r.error.rfind("unknown kind \"??kkk", 0), 0u) << r.error;
    EXPECT_LT(r.error.size(), 100u);
    for (char c : r.error)
        EXPECT_TRUE(c >= 0x20 && c < 0x7f) << int(c);
}

// Builds arrays inside each other and nothing else: nested(3) is [[[]]], valid JSON with exactly
// that depth.
std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(PushMessageFormat, NestingIsCountedWhileParsingSoNoDeepTreeIsBuilt) {
    struct Case {
        std::string text;
        int limit;
        bool accepted;
    };
    // The limit applies to the brackets open at the deepest point: {"a":{"b":[{"c":1}]}} opens
    // object, object, array, object, so it has 4 levels, passes with limit 4 and is refused with
    // 3. The refusal has to come at the bracket that crosses the limit; a finished tree 50,000
    // levels deep could exhaust the stack in code that walks it recursively.
    const Case cases[] = {
        {"7", 0, true},                            // a lone value has no depth
        {"[]", 1, true},                           // one level
        {"[]", 0, false},                          //
        {nested(16), 16, true},                    // at the limit
        {nested(17), 16, false},                   // one past it
        {R"({"a":{"b":[{"c":1}]}})", 4, true},      // objects and arrays both count
        {R"({"a":{"b":[{"c":1}]}})", 3, false},     //
        {nested(50'000), 16, false},               // the crash: refused at the 17th level
        {std::string(50'000, '['), 16, false},     // and never closed
        {R"({"s":"[[[[[[[[[[[[[[[[[[[[[["})", 1, true}, // brackets in a string do not count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40) + " limit " + std::to_string(c.limit));
        auto r = sdk::parsePushJson(c.text, c.limit);
        EXPECT_EQ(r.value.has_value(), c.accepted) << r.error;
        // Each refusal in the table is for depth and not for syntax. The unclosed run of 50,000
        // brackets is invalid JSON too, but the 17th bracket ends the parse before the missing end
        // is noticed.
        EXPECT_EQ(r.tooDeep, !c.accepted);
        if (!c.accepted) {
            EXPECT_EQ(r.error, "nested deeper than " + std::to_string(c.limit) + " levels");
        }
    }
    // The message object is level 1 and data is level 2, so the arrays start at level 3 and the
    // 15th of the 40 crosses the limit: 2 + 15 = 17.
    auto m = sdk::parsePushMessage(R"({"kind":"receive","data":{"a":)" + nested(40) + "}}");
    ASSERT_FALSE(m.message);
    EXPECT_EQ(m.error, "nested deeper than 16 levels");
}

TEST(PushMessageFormat, TheDepthLimitedParserBuildsWhatTheLibrarysParserBuilds) {
    // Each text holds something that a parser with its own depth count could build differently:
    // key order, nested containers, the largest unsigned 64-bit integer, repeated keys, escapes,
    // empty values, a value that is no container.
    for (const char* text : {R"({"z":1,"a":[true,null,{"k":"v"}],"n":-2.5e3,"u":18446744073709551615})",
                             R"({"dup":1,"x":2,"dup":3})", // a later duplicate replaces the value in place
                             R"(["\u00e9",{},[],"",0])", R"("text")", " \n{ } "}) {
        SCOPED_TRACE(text);
        auto r = sdk::parsePushJson(text, 16);
        ASSERT_TRUE(r.value) << r.error;
        auto expected = sdk::PushDictionary::parse(text);
        EXPECT_EQ(*r.value, expected);
        EXPECT_EQ(r.value->dump(), expected.dump()) << "the same order of keys";
    }
    // Bad syntax within the depth limit has to be told apart from too much depth, since the
    // command words the two differently. The last text is a complete value followed by more, which
    // must not pass as [1].
    for (const char* bad : {"", "{", "[1,]", "{\"a\" 1}", "nul", "[1] x"}) {
        auto r = sdk::parsePushJson(bad, 16);
        EXPECT_FALSE(r.value) << bad;
        EXPECT_FALSE(r.tooDeep) << bad;
        EXPECT_EQ(r.error.rfind("not valid JSON", 0), 0u) << r.error;
    }
}

TEST(LogSafe, ControlCharactersBecomeEscapesAndOrdinaryTextStaysExact) {
    struct Case {
        std::string text, logged;
    };
    const Case cases[] = {
        {"New levels! 50% off (really) \\ ~", "New levels! 50% off (really) \\ ~"}, // printable ASCII as is
        {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x97", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x9a\x97"}, // UTF-8 as is
        {"a\nerror: forged", "a\\nerror: forged"},  // a new line cannot start
        {"a\r\tb", "a\\r\\tb"},                    //
        {std::string("x\0y", 3), "x\\x00y"},         // no NUL byte
        {"\x1b[2Jred\x7f", "\\x1b[2Jred\\x7f"},     // no terminal control
        {"\xc2\x85\xc2\x9b", "\\u0085\\u009b"},  // C1 controls (NEL, CSI)
        {"a\xe2\x80\xa8" "b\xe2\x80\xa9", "a\\u2028b\\u2029"}, // line and paragraph separators
        {"\xe2\x80\xae" "evil\xe2\x81\xa6", "\\u202eevil\\u2066"}, // bidirectional overrides, isolates
        {"\xff\xfe", "\\xff\\xfe"},                 // not UTF-8
        {"\xc0\xaf", "\\xc0\\xaf"},                 // an overlong '/'
        {"\xed\xa0\x80", "\\xed\\xa0\\x80"},       // a surrogate
        {"\xe2\x82", "\\xe2\\x82"},                 // cut short
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        std::string got = logSafe(c.text);
        EXPECT_EQ(got, c.logged);
        for (char ch : got)
            EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) << int(ch);
    }
}

// ---- the command ----

class PushCommandTest : public ::testing::Test {
  protected:
    // Runs the command in process with the scratch folder as data dir and gives its exit status: 0
    // when a message is queued, 2 when the arguments or the message are refused, 1 when the file
    // cannot be written. Both streams are emptied first, so a check sees the text of the latest
    // run alone.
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
    // The second case starts with the word push, which the command accepts and skips before the
    // kind.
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
        // The inbox leaves names like .003.tmp and notes.txt where they are, so a message has to
        // end in .json to be picked up; a leading dot marks a file still being written.
        EXPECT_EQ(files[0].substr(files[0].size() - 5), ".json");
        EXPECT_NE(files[0][0], '.');
        auto r = sdk::parsePushMessage(readFile(inbox() + "/" + files[0]));
        ASSERT_TRUE(r.message) << r.error;
        EXPECT_EQ(*r.message, c.expected);
        EXPECT_NE(out.str().find("push: queued"), std::string::npos);
    }
}

TEST_F(PushCommandTest, MessagesSortInTheOrderTheyWereSent) {
    // The inbox delivers in name order, so file names have to sort in sending order even for
    // messages sent right after one another. Message i is expected under the i-th name.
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
    // An empty --data-dir overrides the folder passed in by run() and leaves the command with
    // none. --verbose comes last and has no value, yet the complaint is about the unknown name, so
    // names are checked before values. An empty --button is refused here, although the message
    // parser reads an empty id as no button.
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

TEST_F(PushCommandTest, DeepDataIsRefusedWhileParsingNotCopied) {
    // The data sits one level inside the message, so it may nest one level less than a message.
    const std::string at = "{\"a\":" + nested(PushMessage::kMaxDepth - 2) + "}";
    // With the limit of 16 and one level for the object around "a", at has 1 + 14 = 15 levels and
    // past has 1 + 15 = 16. Inside a message that makes 16, which passes, and 17, which does not.
    const std::string past = "{\"a\":" + nested(PushMessage::kMaxDepth - 1) + "}";
    ASSERT_EQ(run({"receive", "--data", at}), 0) << err.str();
    auto files = filesIn(inbox());
    ASSERT_EQ(files.size(), 1u);
    auto back = sdk::parsePushMessage(readFile(inbox() + "/" + files[0]));
    ASSERT_TRUE(back.message) << "the game takes what the tool writes: " << back.error;
    fs::remove_all(inbox());
    for (const std::string& deep : {past, "{\"a\":" + nested(50'000) + "}"}) {
        EXPECT_EQ(run({"receive", "--body", "x", "--data", deep}), 2);
        // The limit named is that of the data, 15, not the message's 16. Comparing the whole text
        // shows that nothing else is printed, the deep value included.
        EXPECT_EQ(err.str(), "push: --data is nested deeper than 15 levels; the game would reject the message\n");
        EXPECT_TRUE(filesIn(inbox()).empty());
    }
}

TEST_F(PushCommandTest, AnUnwritableInboxIsAnErrorNotACrash) {
    // A file holding the folder's name makes creating the folder fail whatever rights the test
    // runs with, which taking away write permission would not do for root. Status 1 marks a
    // failure to write, as against 2 for bad arguments.
    std::ofstream(data.file("push-inbox")) << "a file where the folder should be";
    EXPECT_EQ(run({"receive", "--body", "x"}), 1);
    EXPECT_NE(err.str().find("push: cannot"), std::string::npos) << err.str();
}

// ---- the inbox ----

class PushInboxTest : public ::testing::Test {
  protected:
    // Writes straight to the final name without a temp file, which is enough here because no poll
    // runs at the same time. The folder is made along with the first file.
    void put(const std::string& name, const std::string& text) { data.write("push-inbox/" + name, text); }
    std::string dir() const { return data.path() + "/push-inbox"; }
    ScratchDir data;
    LogCapture log;
};

TEST_F(PushInboxTest, GoodMessagesComeInNameOrderAndTheirFilesGo) {
    // The second argument is the number of frames after which an unchanged folder is listed
    // anyway; poll() takes the current frame number, which the tests raise with each call.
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
    // A second bad file of the same name must not overwrite the first reject, so it gets a number:
    // a-1.json. It sorts before a.json because the hyphen comes before the dot in ASCII.
    put("a.json", "{again");
    inbox.poll(2);
    EXPECT_EQ(filesIn(inbox.rejectedDir()),
              (std::vector<std::string>{"a-1.json", "a.json", "b.json", "c.json", "d.json"}))
        << "an earlier reject of the same name is kept";
}

TEST_F(PushInboxTest, TheFolderIsListedWhenItChangesAndOtherwiseOnlyEveryFewFrames) {
    sdk::PushInbox inbox(dir(), 30);
    fs::create_directories(dir());
    // Frame 1 lists the folder, frames 2 to 30 find it unchanged and do not, and frame 31 lists it
    // again because 30 frames have passed since the last listing.
    inbox.poll(1);
    EXPECT_EQ(inbox.listings(), 1);
    for (int f = 2; f < 31; ++f)
        inbox.poll(f);
    EXPECT_EQ(inbox.listings(), 1) << "an unchanged folder costs a stat a frame";
    inbox.poll(31);
    EXPECT_EQ(inbox.listings(), 2);
    std::string error;
    // The next listing by frame count would come at frame 61, so a message found at frame 32 was
    // found through the changed folder alone. An empty result means the write failed, with the
    // reason in error.
    ASSERT_FALSE(sdk::writeInboxFile(dir(), R"({"kind":"receive"})", error).empty()) << error;
    EXPECT_EQ(inbox.poll(32).size(), 1u) << "a new file shows in the folder's mtime";
}

TEST_F(PushInboxTest, AFloodIsTakenInPortionsFrameByFrame) {
    sdk::PushInbox inbox(dir(), 30);
    // Starting from 100 keeps the numbers three digits wide, so name order is number order. The
    // two sizes checked below add up to 40, which works only while kMaxPerPoll lies between 20 and
    // 40; another cap needs another file count here.
    for (int i = 0; i < 40; ++i)
        put(std::string("m").append(std::to_string(100 + i)).append(".json"), R"({"kind":"receive"})");
    EXPECT_EQ(inbox.poll(1).size(), sdk::PushInbox::kMaxPerPoll);
    EXPECT_EQ(inbox.poll(2).size(), 40 - sdk::PushInbox::kMaxPerPoll);
    EXPECT_TRUE(filesIn(dir()).empty());
}

// Everything in a folder, by the name it has there, links included (not followed).
std::vector<std::string> entriesIn(const std::string& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        out.push_back(it->path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Binding creates the socket's entry in the file system, and closing the descriptor leaves it
// there for the inbox to find.
bool makeSocket(const std::string& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= sizeof addr.sun_path) return false;
    // The path has to fit a fixed array together with its ending zero byte: the check above
    // refuses a length equal to the array, and the copy takes size() + 1 bytes.
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

TEST_F(PushInboxTest, OnlyRegularFilesAreReadAndNoLinkIsFollowed) {
    // The link targets live in a folder of their own, so the test can tell whether something
    // outside the inbox was delivered, moved or changed.
    ScratchDir outside;
    outside.write("message.json", R"({"kind":"inapp","click":"level"})");
    outside.write("secret.txt", "top secret text");
    fs::create_directories(dir());
    struct Case {
        const char* name;
        const char* kind; // as the error line names it
    };
    const Case cases[] = {
        {"link-message.json", "a symbolic link"}, // a good message outside: not delivered
        {"link-text.json", "a symbolic link"},    // any file outside: not quoted in the log
        {"link-nowhere.json", "a symbolic link"}, //
        {"fifo.json", "a FIFO"},                  // would block a reader for ever
        {"folder.json", "a folder"},              //
        {"socket.json", "a socket"},              //
    };
    fs::create_symlink(outside.file("message.json"), dir() + "/link-message.json");
    fs::create_symlink(outside.file("secret.txt"), dir() + "/link-text.json");
    fs::create_symlink(outside.file("none.json"), dir() + "/link-nowhere.json");
    ASSERT_EQ(::mkfifo((dir() + "/fifo.json").c_str(), 0644), 0);
    // A folder named like a message: the message inside it must not be delivered, as the inbox
    // does not descend.
    data.write("push-inbox/folder.json/inner.json", R"({"kind":"receive"})");
    ASSERT_TRUE(makeSocket(dir() + "/socket.json"));
    put("real.json", R"({"kind":"receive","body":"real"})");

    sdk::PushInbox inbox(dir(), 30);
    auto got = inbox.poll(1);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message.body, "real");
    std::vector<std::string> moved;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(log.count(std::string("error: push inbox: rejected ") + c.name + ": " + c.kind +
                            ", not a regular file (moved to rejected/)"),
                  1);
        moved.push_back(c.name);
    }
    std::sort(moved.begin(), moved.end());
    EXPECT_EQ(entriesIn(inbox.rejectedDir()), moved) << "each moved aside as it is";
    EXPECT_EQ(entriesIn(dir()), std::vector<std::string>{"rejected"});
    EXPECT_EQ(readFile(outside.file("secret.txt")), "top secret text") << "what a link points at stays";
    EXPECT_EQ(entriesIn(outside.path()), (std::vector<std::string>{"message.json", "secret.txt"}));
    // Covers both the text of secret.txt and its name, so a log line may quote neither what a link
    // points at nor where it points.
    for (const std::string& line : log.lines())
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
    EXPECT_EQ(log.countStartingWith("error: "), 6);
    EXPECT_TRUE(inbox.poll(2).empty());
    EXPECT_EQ(log.countStartingWith("error: "), 6) << "one line each";
}

TEST_F(PushInboxTest, RejectedIsARealFolderInsideTheInbox) {
    struct Case {
        const char* name;
        std::function<void(const std::string& at, const ScratchDir& outside)> make;
        const char* kind;
    };
    const Case cases[] = {
        {"a link to a folder outside",
         [](const std::string& at, const ScratchDir& o) {
             fs::create_directories(o.file("elsewhere"));
             fs::create_directory_symlink(o.file("elsewhere"), at);
         },
         "a symbolic link"},
        {"a link to nothing",
         [](const std::string& at, const ScratchDir& o) { fs::create_symlink(o.file("nothing"), at); },
         "a symbolic link"},
        {"a file", [](const std::string& at, const ScratchDir&) { std::ofstream(at) << "notes"; },
         "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir outside;
        // Clears the rejected.displaced of the case before, so the name is free again and each
        // case starts from the same state.
        fs::remove_all(dir());
        log.clear();
        put("bad.json", "{broken");
        c.make(dir() + "/rejected", outside);
        sdk::PushInbox inbox(dir(), 30);
        EXPECT_TRUE(inbox.poll(1).empty());
        // symlink_status() looks at the entry itself; is_directory() on the path alone would
        // follow a link to a folder and pass.
        EXPECT_TRUE(fs::is_directory(fs::symlink_status(inbox.rejectedDir())));
        EXPECT_EQ(entriesIn(inbox.rejectedDir()), std::vector<std::string>{"bad.json"});
        EXPECT_EQ(entriesIn(dir()), (std::vector<std::string>{"rejected", "rejected.displaced"}))
            << "what held the name is kept aside";
        // The first case alone makes this folder. It must stay empty, or the reject went through
        // the link.
        if (fs::exists(outside.file("elsewhere"))) {
            EXPECT_TRUE(fs::is_empty(outside.file("elsewhere")));
        }
        EXPECT_EQ(log.count(std::string("warning: push inbox: rejected is ") +
                            (std::string(c.kind) == "not a regular file" ? "a regular file" : c.kind) +
                            ", not a folder; moved it aside as rejected.displaced"),
                  std::string(c.kind) == "not a regular file" ? 0 : 1);
        // Counts the warning whatever kind it names, which covers the plain file as well as the
        // links.
        EXPECT_EQ(log.countStartingWith("warning: push inbox: rejected is "), 1);
        EXPECT_EQ(log.countStartingWith("error: push inbox: rejected bad.json: not valid JSON"), 1);
    }

    // Swapped for a link while the game runs, after the inbox has used the real folder.
    ScratchDir outside;
    fs::remove_all(dir());
    sdk::PushInbox inbox(dir(), 1);
    put("one.json", "{broken");
    inbox.poll(1);
    ASSERT_EQ(entriesIn(inbox.rejectedDir()), std::vector<std::string>{"one.json"});
    fs::rename(inbox.rejectedDir(), outside.file("moved-away"));
    // The link leads to the very folder the inbox used a moment ago, so nothing remembered from
    // the first poll may stand in for looking at rejected/ again before the second file is moved.
    fs::create_directory_symlink(outside.file("moved-away"), inbox.rejectedDir());
    put("two.json", "{broken");
    inbox.poll(2);
    EXPECT_EQ(entriesIn(outside.file("moved-away")), std::vector<std::string>{"one.json"});
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(inbox.rejectedDir())));
    EXPECT_EQ(entriesIn(inbox.rejectedDir()), std::vector<std::string>{"two.json"});
}

TEST_F(PushInboxTest, ABacklogPastTheQueueComesOutInNameOrderEachMessageOnce) {
    // More than the queue holds, written in a scrambled order.
    const size_t total = sdk::PushInbox::kMaxQueued + 300;
    std::vector<std::string> names;
    for (size_t i = 0; i < total; ++i) {
        char name[32];
        // 7919 is a prime, so unless total is a multiple of it the products modulo total hit each
        // number exactly once, in scattered order: with a total of 1000, i = 0, 1, 2 would give 0,
        // 919, 838. Six padded digits make name order equal number order.
        std::snprintf(name, sizeof name, "m%06zu.json", (i * 7919) % total);
        names.push_back(name);
        put(name, R"({"kind":"receive"})");
    }
    std::sort(names.begin(), names.end());
    sdk::PushInbox inbox(dir(), 30);
    std::vector<std::string> delivered;
    // The frame limit ends the test with a short list if deliveries stall, instead of looping for
    // ever.
    for (int64_t frame = 1; frame < 2000 && delivered.size() < total; ++frame) {
        auto got = inbox.poll(frame);
        EXPECT_LE(got.size(), sdk::PushInbox::kMaxPerPoll);
        // The queue holds fewer messages than the folder, so the rest has to wait on disk and be
        // listed later without breaking the order.
        EXPECT_LE(inbox.queued(), sdk::PushInbox::kMaxQueued);
        for (auto& m : got)
            delivered.push_back(m.fileName);
    }
    // One comparison with the sorted names shows that nothing is missing, repeated or out of
    // order.
    EXPECT_EQ(delivered, names);
    EXPECT_TRUE(filesIn(dir()).empty());
}

TEST_F(PushInboxTest, MessagesThatCannotBeRemovedAreDeliveredOnceOverManyRuns) {
    struct Case {
        size_t files;
        int listEvery;
        const char* why;
    };
    const Case cases[] = {
        {1, 30, "one message"},
        // Longer than a frame's listing, read again every frame: deliveries recorded while a
        // look is under way must not be forgotten at its end.
        {sdk::PushInbox::kListPerPoll + 100, 1, "a folder read over several frames"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        fs::remove_all(dir());
        // The record lies beside the inbox, under the inbox's path with .delivered added, so
        // removing the inbox does not remove it. A record left from the case before could make
        // this case's messages count as delivered.
        fs::remove(dir() + ".delivered");
        log.clear();
        for (size_t i = 0; i < c.files; ++i)
            put(std::string("m").append(std::to_string(1000 + i)).append(".json"), R"({"kind":"inapp","click":"level"})");
        // Made read-only after the files are written. The inbox can then read them but not remove
        // them, while the record, outside the folder, can still be written.
        ReadOnlyFolder readOnly(dir());
        if (!readOnly.ok()) GTEST_SKIP() << "no way to make a folder read-only here";
        size_t delivered = 0;
        // A new PushInbox each time stands for a restart: it knows earlier deliveries from the
        // record on disk alone. The total is taken over the 3 runs, so a message delivered again
        // by the second or third would push it past c.files.
        for (int run = 0; run < 3; ++run) {
            sdk::PushInbox inbox(dir(), c.listEvery);
            for (int64_t frame = 1; frame <= 100; ++frame)
                delivered += inbox.poll(frame).size();
            EXPECT_EQ(inbox.deliveryRecord().size(), c.files);
        }
        EXPECT_EQ(delivered, c.files);
        EXPECT_EQ(log.countStartingWith("error: push inbox: cannot remove m"), static_cast<int>(c.files));
        EXPECT_EQ(log.countStartingWith("error: "), static_cast<int>(c.files)) << "later runs know them and say nothing";

        // Once the files can go, the record forgets them.
        readOnly.release();
        for (size_t i = 0; i < c.files; ++i)
            fs::remove(std::string(dir()).append("/m").append(std::to_string(1000 + i)).append(".json"));
        sdk::PushInbox inbox(dir(), c.listEvery);
        // This look finds none of the recorded files, so their entries are dropped, and a record
        // left empty removes its file as well.
        inbox.poll(1);
        EXPECT_EQ(inbox.deliveryRecord().size(), 0u);
        EXPECT_FALSE(fs::exists(inbox.deliveryRecord().path()));
        put("m1000.json", R"({"kind":"inapp","click":"car"})");
        EXPECT_EQ(inbox.poll(2).size(), 1u) << "a new message of the same name is new";
    }
}

TEST_F(PushInboxTest, AMessageThatCanBeNeitherRemovedNorRecordedIsNotDelivered) {
    put("m.json", R"({"kind":"inapp","click":"level"})");
    // A folder in the place of the temp file makes writing the record fail; with the inbox
    // read-only too, neither way to remember the delivery is left.
    fs::create_directories(dir() + ".delivered.tmp"); // where the record's temp file would go
    ReadOnlyFolder readOnly(dir());
    if (!readOnly.ok()) GTEST_SKIP() << "no way to make a folder read-only here";
    for (int run = 0; run < 2; ++run) {
        sdk::PushInbox inbox(dir(), 30);
        // Nothing may be delivered here: with no removal and no record, the same message would
        // arrive again at each start.
        EXPECT_TRUE(inbox.poll(1).empty());
    }
    EXPECT_EQ(log.countStartingWith("error: push inbox: cannot remove m.json ("), 2);
    for (const std::string& line : log.lines())
        EXPECT_NE(line.find("nor record its delivery"), std::string::npos) << line;
}

TEST(PushDeliveryRecordFile, WhatIsWrittenReadsBackAndDamageIsDropped) {
    using Entry = sdk::PushDeliveryRecord::Entry;
    // Names with line breaks, spaces, percent signs and bytes that are not UTF-8 have to survive a
    // format with one entry per line; ~0 is the largest 64-bit value and 0 the smallest.
    const std::vector<Entry> entries = {
        {"01798-1-0000.json", 32, 0x622f6de68ff51581ull},
        {"with space and 100%.json", 0, 0},
        {"new\nline.json", 7, ~0ull},
        {"\xff\xc3\xa9.json", 65536, 42},
    };
    std::string text = sdk::PushDeliveryRecord::encode(entries);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 5) << "one line per entry after the header";
    std::string problem;
    EXPECT_EQ(sdk::PushDeliveryRecord::decode(text, problem), entries);
    EXPECT_EQ(problem, "");

    struct Case {
        std::string text;
        size_t kept;
        const char* problem;
    };
    std::string header = text.substr(0, text.find('\n') + 1);
    const Case cases[] = {
        {"", 0, "line 0 is missing: the file is empty"},
        {"prefs 1\n" + text.substr(header.size()), 0, "line 1 is not the record's header"},
        {header + "zz 1 a.json\n" + text.substr(header.size()), 4, "line 2 is damaged"},
        {header + "00 1 %zz.json\n", 0, "line 2 is damaged"},
        {header + "00 1 a/b.json\n", 0, "line 2 is damaged"},
        {text.substr(0, text.size() - 1), 3, "line 5 is cut short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        problem.clear();
        EXPECT_EQ(sdk::PushDeliveryRecord::decode(c.text, problem).size(), c.kept);
        EXPECT_EQ(problem, c.problem);
    }

    std::vector<Entry> many;
    for (size_t i = 0; i < sdk::PushDeliveryRecord::kMaxEntries + 10; ++i)
        many.push_back({std::string("m").append(std::to_string(i)).append(".json"), i, i});
    EXPECT_EQ(sdk::PushDeliveryRecord::decode(sdk::PushDeliveryRecord::encode(many), problem).size(),
              sdk::PushDeliveryRecord::kMaxEntries)
        << "bounded however long the file";
}

TEST(PushDeliveryRecordFile, ItIsBoundedAndADamagedFileIsSaidOnceAndKeptWhatCanBeRead) {
    ScratchDir d;
    LogCapture log;
    // The entry line reads as a 16-digit hex number, a size and a name, giving {"a.json", 3,
    // 0xaa}. The line after it has no such parts: it is skipped with one warning, and the entry
    // before it is kept.
    d.write("record", "kerbloom push-inbox delivered 1\n00000000000000aa 3 a.json\nbroken\n");
    sdk::PushDeliveryRecord record(d.file("record"));
    EXPECT_EQ(record.size(), 1u);
    EXPECT_TRUE(record.contains({"a.json", 3, 0xaa}));
    EXPECT_FALSE(record.contains({"a.json", 3, 0xab})) << "the same name with other bytes is another message";
    EXPECT_EQ(log.countStartingWith("warning: push inbox: the record of delivered messages "), 1);
    std::string error;
    // add() returns how many entries it took and has them on disk by then: a second record opened
    // on the same file finds 1 + 2 = 3.
    ASSERT_EQ(record.add({{"b.json", 1, 1}, {"c.json", 2, 2}}, error), 2u) << error;
    EXPECT_EQ(sdk::PushDeliveryRecord(d.file("record")).size(), 3u) << "written as they came";

    std::vector<sdk::PushDeliveryRecord::Entry> almost;
    // Starting at 1 gives kMaxEntries - 1 entries, which leaves room for exactly one more.
    for (size_t i = 1; i < sdk::PushDeliveryRecord::kMaxEntries; ++i)
        almost.push_back({std::string("m").append(std::to_string(i)).append(".json"), 1, i});
    d.write("full", sdk::PushDeliveryRecord::encode(almost));
    sdk::PushDeliveryRecord full(d.file("full"));
    // One of the two fits and is kept. The return value of 1 tells the caller that past.json was
    // not recorded, and error says why.
    EXPECT_EQ(full.add({{"last.json", 1, 1}, {"past.json", 2, 2}}, error), 1u) << "only what fits";
    EXPECT_EQ(error, "it is full");
    EXPECT_TRUE(full.full());
    EXPECT_EQ(full.add({{"more.json", 1, 1}}, error), 0u);
    EXPECT_EQ(sdk::PushDeliveryRecord(d.file("full")).size(), sdk::PushDeliveryRecord::kMaxEntries)
        << "bounded on disk too";
}

// ---- the service ----

class PushServiceTest : public SdkFixture {
  protected:
    // The SDK is installed on m_data, the folder send() passes to the command, so both sides use
    // the same push-inbox. Initialisation is left to each test, because what happens before it is
    // tested too.
    void SetUp() override {
        SdkFixture::SetUp();
        install(sdk::SdkConfig::forTests(m_data.path()));
    }
    // Chains the three handlers onto one builder; endInit() ends initialisation, and messages are
    // held until then. The handlers append to the members, so a check after a frame reads what has
    // been delivered so far.
    void init(const std::string& appId = "app-1") {
        sdk::Push::startInit(appId)
            .handleNotificationReceived([this](const sdk::PushNotification& n) { received.push_back(n); })
            .handleNotificationOpened([this](const sdk::PushOpenedResult& r) { opened.push_back(r); })
            .handleInAppMessageClicked(
                [this](const sdk::InAppMessageAction& a) { clicks.push_back(a.clickName); })
            .endInit();
    }
    // Queues through the command rather than deliver(), so the message also passes the file
    // format, the folder and the poll. A failed ASSERT in here ends this helper, not the test that
    // calls it.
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
    // Ten frames without initialisation: the inbox is not read, so the message stays on disk,
    // where it would outlast the end of the game.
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
    // An open without a button is a tap on the notification itself and carries no action id.
    EXPECT_FALSE(opened[1].action.actionId);
    EXPECT_EQ(clicks, std::vector<std::string>{"level"});
}

TEST_F(PushServiceTest, TheInFocusModeIsTheDisplayTypeOfWhatArrives) {
    init();
    for (auto mode :
         {sdk::PushDisplayType::InAppAlert, sdk::PushDisplayType::None, sdk::PushDisplayType::Notification}) {
        sdk::Push::setInFocusDisplaying(mode);
        // deliver() skips the command and the inbox. Mode None is part of the list: the handler
        // still hears of the message and sees None as its type.
        rt().push().deliver({PushMessageKind::Receive, "x", std::nullopt, std::nullopt, ""});
        eng().step();
        ASSERT_FALSE(received.empty());
        EXPECT_EQ(received.back().displayType, mode);
    }
    EXPECT_STREQ(sdk::pushDisplayTypeName(sdk::PushDisplayType::InAppAlert), "InAppAlert");
}

TEST_F(PushServiceTest, RequiredConsentHoldsEverythingBackUntilGiven) {
    // Set before init(), as the device would otherwise register in the first frame after it.
    sdk::Push::setRequiresUserPrivacyConsent(true);
    init();
    send({"receive"});
    // One message comes through the folder and one directly, so both ways in are shown to wait for
    // the consent.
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
    // No frame runs between this call and the check, so the waiting click is delivered from inside
    // the call.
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
    // The user id is still empty on the from side, hence nothing between the space and the > sign.
    EXPECT_EQ(heard[1], "subscription >subscribed");
    auto st = sdk::Push::getPermissionSubscriptionState();
    EXPECT_EQ(st.subscriptionStatus.userId.size(), 36u);
    EXPECT_TRUE(st.subscriptionStatus.subscribed);
    rt().push().raiseEmailSubscriptionChange({"e-1", "a@b.c", true});
    // The permission observer goes before the permission change is raised and the email observer
    // stays, so just the email line joins the two from before.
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
    // A key that was never set is passed over without an error.
    sdk::Push::removeTriggersForKeys({"key1", "key2", "never"});
    EXPECT_TRUE(rt().push().triggers().empty());
}

TEST_F(PushServiceTest, TheLogLevelDecidesWhetherTheSdkTalks) {
    // The first argument is the level for the log and the second the visual level, which is read
    // back below as None while the log is Verbose.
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
    // The keys are out of alphabetical order on purpose of the check: a sorting dictionary would
    // write a, m, z. Only the spaces go, and the inner quote keeps its escape.
    auto d = sdk::PushDictionary::parse(R"({"z": 1, "a": [true, null], "m": {"k": "v\"q"}})");
    EXPECT_EQ(sdk::Push::jsonText(d), R"({"z":1,"a":[true,null],"m":{"k":"v\"q"}})");
    EXPECT_EQ(sdk::Push::jsonText(sdk::PushDictionary::object()), "{}");
}

TEST(PushWithoutSdk, EveryCallIsSafeAndReturnsNothing) {
    // No fixture and so no installed SDK: calls that return nothing just have to come back, reads
    // give an empty result, and an added observer gets the id 0.
    sdk::Push::setLogLevel(sdk::PushLogLevel::Verbose, sdk::PushLogLevel::None);
    sdk::Push::startInit("x").handleNotificationReceived([](const sdk::PushNotification&) {}).endInit();
    sdk::Push::addTrigger("k", 1);
    EXPECT_FALSE(sdk::Push::getTriggerValue("k"));
    EXPECT_EQ(sdk::Push::addPermissionObserver([](const sdk::PushPermissionStateChanges&) {}), 0);
    EXPECT_EQ(sdk::Push::getPermissionSubscriptionState().subscriptionStatus.userId, "");
}

} // namespace
