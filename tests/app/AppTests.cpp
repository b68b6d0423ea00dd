/*
 * Tests the app layer in two ways: in-process, by handing script text, arguments and frame times
 * straight to the app code, and through the executable, by reading back its output and exit
 * status. The in-process script tests load a small scene, add a player to the engine, step frames,
 * then judge by the log and the player's failure count. Separate runs of the executable pass state
 * through a scratch data directory, so a command run before the game prepares it and a prefs
 * command afterwards shows what was stored. Script frame numbers matter: an action must fall when
 * its object is there and before the run ends.
 */
#include "RunExe.h"
#include "app/FrameStats.h"
#include "app/Options.h"
#include "app/ScriptPlayer.h"
#include "tests/support/SceneFixture.h"

#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Toggle.h"
#include "engine/platform/Input.h"

#include <cstdio>
#include <filesystem>
#include <sstream>
#include <sys/wait.h>

using namespace kb;
using namespace kb::test;

namespace {

struct Case {
    const char* line;
    const char* errorPart; // nullptr: parses
};

TEST(Script, ParsesEachActionAndNamesTheBadLine) {
    // Among the accepted lines, key names match in either case and a comment line is allowed.
    // Among the refused ones, frame 0 fails like a non-number because frames start at 1, throttle
    // 2 is above its limit of 1, and brake -1 is below its limit of 0.
    const Case cases[] = {
        {"12 click Play", nullptr},
        {"3 click Canvas/Menu/Play Button", nullptr},
        {"4 toggle SoundToggle", nullptr},
        {"5 key Escape down", nullptr},
        {"6 key escape up", nullptr},
        {"7 drive 1 -0.5 0", nullptr},
        {"8 drive off", nullptr},
        {"# a comment", nullptr},
        {"", nullptr},
        {"0 click Play", "expected a frame number"},
        {"x click Play", "expected a frame number"},
        {"9 click", "expected an object name"},
        {"9 jump Play", "unknown action 'jump'"},
        {"9 key up sideways", "expected key KEY down|up"},
        {"9 drive 1 0", "expected drive THROTTLE STEER BRAKE"},
        {"9 drive 2 0 0", "throttle and steer go from -1 to 1"},
        {"9 drive 1 0 -1", "brake from 0 to 1"},
    };
    for (const Case& c : cases) {
        std::string error;
        auto r = app::parseScript(std::string("1 click First\n") + c.line + "\n", error);
        if (!c.errorPart) {
            EXPECT_TRUE(r.has_value()) << c.line << ": " << error;
        } else {
            EXPECT_FALSE(r.has_value()) << c.line;
            EXPECT_NE(error.find("script line 2"), std::string::npos) << error;
            EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.line << " -> " << error;
        }
    }
}

// Gives each test a loaded scene with one button and one toggle, and run() to play a script
// against it. The button's click is bound to a component that writes the frame number to the log,
// so a test can tell both that a click landed and when.
class ScriptRun : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        registerUiTypes();
        struct Target : Component {
            int clicks = 0;
            std::string selectedAtClick;
            void Press() {
                ++clicks;
                auto* sel = EventSystem::currentSelected(engine());
                selectedAtClick = sel ? sel->name() : "";
                // The frame number in the text is what the tests match: "pressed at 5" appears
                // only if the click ran on frame 5, not merely at some point in the run.
                kb::log("pressed at " + std::to_string(engine().frameCount()));
            }
            static void describe(ClassBuilder<Target>& c) { c.method("Press", &Target::Press); }
        };
        // Registration has to come before the scene is loaded, since the scene refers to this
        // component by the name given here. A changed name must be changed in the JSON below as
        // well.
        registerClass<Target>("ScriptTarget");
        // The target "#c" points at the object with id "c", whose ScriptTarget supplies Press.
        // Play sits two levels down, under Canvas and Menu, so tests can reach it by name or by
        // path and hide it through its parent. Sound starts on, so one toggle action must leave it
        // off.
        writeScene("S", R"({"objects": [
            {"name": "ctrl", "id": "c", "components": [{"type": "ScriptTarget"}]},
            {"name": "Canvas", "children": [
              {"name": "Menu", "children": [{"name": "Play", "components": [{"type": "Button", "fields": {
                  "hotkey": "escape", "onClick": [{"target": "#c", "method": "Press"}]}}]}]},
              {"name": "Sound", "components": [{"type": "Toggle", "fields": {"isOn": true}}]}]}]})");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to look
        // up objects in a scene that did not load.
        ASSERT_TRUE(eng().loadSceneNow("S"));
    }
    // Parses the script, hands the actions to a player, adds the player to the engine and steps
    // it. The frame count must be at least the number of the last action: with 6 frames, an action
    // at frame 6 still takes effect. Tests that alter the scene, such as hiding the menu, do so
    // before calling this.
    void run(const std::string& script, int frames) {
        std::string error;
        auto actions = app::parseScript(script, error);
        ASSERT_TRUE(actions) << error;
        auto player = std::make_unique<app::ScriptPlayer>(eng(), std::move(*actions));
        // The raw pointer is taken before the move because moving empties the unique_ptr. From
        // then on the engine side owns the player, and m_player is just a view for reading
        // failures().
        m_player = player.get();
        eng().addSystem(std::move(player));
        eng().stepFrames(frames);
    }
    app::ScriptPlayer* m_player = nullptr;
};

TEST_F(ScriptRun, AClickRunsTheBoundMethodAtItsFrameWithTheButtonSelected) {
    // Running to frame 8 leaves three frames after the click, so the check below also shows that
    // Play stays selected once the click is over.
    run("5 click Play\n", 8);
    EXPECT_TRUE(m_log.contains("pressed at 5"));
    EXPECT_EQ(EventSystem::currentSelected(eng()), eng().find("Play"));
    EXPECT_EQ(m_player->failures(), 0);
}

TEST_F(ScriptRun, PathsKeysAndTogglesGoThroughThePlayersPath) {
    // The path Menu/Play starts below the root, so a path need not begin at Canvas. Key down and
    // key up share frame 3, and the hotkey must still press the button. The toggle turns Sound
    // from on to off. The drive values are throttle 0.5, steer -1, brake 0, set on the last frame
    // that is stepped.
    run("2 click Menu/Play\n3 key escape down\n3 key escape up\n4 toggle Sound\n6 drive 0.5 -1 0\n", 6);
    EXPECT_TRUE(m_log.contains("pressed at 2"));
    EXPECT_TRUE(m_log.contains("pressed at 3")) << "escape is the button's hotkey";
    EXPECT_FALSE(eng().find("Sound")->get<Toggle>()->isOn());
    ASSERT_TRUE(input(eng()).driveOverride.has_value());
    EXPECT_FLOAT_EQ(input(eng()).driveOverride->steer, -1);
    // The script has no "drive off", so the override is still set at this point and is cleared by
    // hand.
    input(eng()).driveOverride.reset();
}

TEST_F(ScriptRun, ANameWithNoObjectIsReportedWithItsLine) {
    // Two failures show that the player carries on after an action it cannot do. The first names
    // an object that does not exist; the second finds Play, but Play has a Button and no Toggle.
    // The messages carry both the script line and the frame.
    run("1 click Nothing\n2 toggle Play\n", 3);
    EXPECT_EQ(m_player->failures(), 2);
    EXPECT_TRUE(m_log.contains("error: script line 1 (frame 1): no active object named 'Nothing'"));
    EXPECT_TRUE(m_log.contains("error: script line 2 (frame 2): 'Play' is not a toggle"));
}

TEST_F(ScriptRun, AHiddenButtonCannotBeClicked) {
    // Only the parent is switched off. Play itself is untouched, so this checks that a click
    // respects the active state of the objects above its target.
    eng().find("Menu")->setActive(false);
    run("1 click Play\n", 2);
    EXPECT_EQ(m_player->failures(), 1);
    EXPECT_FALSE(m_log.contains("pressed at 1"));
}

TEST(Options, BadArgumentsAreRefusedWithAReason) {
    struct O { std::vector<std::string> args; const char* errorPart; };
    // Some of these fail on a single value, others on how options combine. "12x" must be refused
    // rather than read as 12, and a screenshot at frame 100 cannot happen in a run of 10 frames.
    // The at-frame and screenshot options each need the other.
    const O cases[] = {
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "-3"}, "whole number of at least 0"},
        {{"--frames", "12x"}, "whole number"},
        {{"--ads", "maybe"}, "--ads takes watch, skip, fail or none"},
        {{"--screenshot", "a.png"}, "--screenshot needs --at-frame"},
        {{"--bogus"}, "unknown argument '--bogus'"},
        {{"--size", "12"}, "--size needs WIDTHxHEIGHT"},
        {{"--screenshot", "a.png", "--at-frame", "100", "--frames", "10"}, "--at-frame 100 comes after the last frame (--frames 10)"},
        {{"--at-frame", "5"}, "--at-frame needs --screenshot FILE"},
    };
    for (const O& c : cases) {
        std::string error;
        EXPECT_FALSE(app::parseOptions(c.args, error).has_value()) << c.errorPart;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
    std::string error;
    auto ok = app::parseOptions({"--headless", "--frames", "400", "--data-dir", "/tmp/x", "--ads", "skip"}, error);
    ASSERT_TRUE(ok) << error;
    EXPECT_TRUE(ok->headless);
    EXPECT_EQ(ok->frames, 400);
    EXPECT_EQ(ok->ads, "skip");
}

TEST(Options, HelpStandsWhereAnOptionMayButNotAsAValue) {
    struct H { std::vector<std::string> args; bool help; };
    // Help counts only where an option could stand. In "--log -h" the -h is consumed as the log's
    // file name, so help stays false, while in "--frames nope --help" the bad number must not turn
    // the parse into a failure.
    const H cases[] = {
        {{"--help"}, true},
        {{"--headless", "--frames", "5", "-h"}, true},
        {{"--frames", "nope", "--help"}, true}, // help wins over a bad value
        {{"--log", "-h"}, false},               // a log file named -h
        {{"--headless"}, false},
    };
    for (const H& c : cases) {
        std::string error;
        auto o = app::parseOptions(c.args, error);
        ASSERT_TRUE(o) << c.args.back() << ": " << error;
        EXPECT_EQ(o->help, c.help) << c.args.back();
    }
    // The second argument lists the options that take a value. With --body in it, the -h right
    // after --body is the message text and not a request. In the next line x is that text, so the
    // --help after it does count.
    EXPECT_FALSE(app::helpRequested({"receive", "--body", "-h"}, {"--body"}));
    EXPECT_TRUE(app::helpRequested({"receive", "--body", "x", "--help"}, {"--body"}));
}

TEST(Options, TheLayoutIsAskedForAtFramesJoinedByCommas) {
    struct O { std::vector<std::string> args; const char* errorPart; };
    // The list is strict: an empty entry between two commas, a frame below 1 or a non-number
    // refuses the whole option, rather than dropping the bad entry and keeping the others.
    const O bad[] = {
        {{"--layout", "l.jsonl"}, "--layout needs --layout-at"},
        {{"--layout", "l.jsonl", "--layout-at", "12,,30"}, "--layout-at needs frame numbers"},
        {{"--layout", "l.jsonl", "--layout-at", "0"}, "at least 1"},
        {{"--layout", "l.jsonl", "--layout-at", "5,x"}, "joined by commas"},
    };
    for (const O& c : bad) {
        std::string error;
        EXPECT_FALSE(app::parseOptions(c.args, error).has_value()) << c.errorPart;
        EXPECT_NE(error.find(c.errorPart), std::string::npos) << error;
    }
    std::string error;
    auto ok = app::parseOptions({"--layout", "l.jsonl", "--layout-at", "30,120,121"}, error);
    ASSERT_TRUE(ok) << error;
    EXPECT_EQ(ok->layoutFile, "l.jsonl");
    EXPECT_EQ(ok->layoutFrames, (std::vector<int64_t>{30, 120, 121}));
}

// ---- the executable ----

TEST(PrefsTool, SetThenGetAcrossProcessesAndListSorted) {
    // The commands share this directory and nothing else, so a value read back must have been
    // stored by an earlier command. A directory with no prefs yet lists nothing and still exits 0.
    ScratchDir d;
    int st = 0;
    EXPECT_EQ(runExe("prefs list --data-dir " + d.path(), st), "");
    EXPECT_EQ(st, 0);
    runExe("prefs set level 7 --data-dir " + d.path(), st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(runExe("prefs get level --data-dir " + d.path(), st), "7\n");
    runExe("prefs set Music 2 --data-dir " + d.path(), st);
    runExe("prefs set coins -5 --data-dir " + d.path(), st);
    // The order is by character code, not alphabetical without regard to case: the capital M of
    // Music comes before the small c of coins, although coins was set last.
    EXPECT_EQ(runExe("prefs list --data-dir " + d.path(), st), "Music=2\ncoins=-5\nlevel=7\n");
    // A key that was never set reads as 0, so the output alone does not tell it from a key stored
    // as 0.
    EXPECT_EQ(runExe("prefs get missing --data-dir " + d.path(), st), "0\n");
}

TEST(PrefsTool, BadValuesAndVerbsExitNonZeroAndChangeNothing) {
    ScratchDir d;
    int st = 0;
    // Stores a known value first, so the read after the loop can show that none of the refused
    // commands replaced it. The value 99999999999 is a well-formed number, refused because it is
    // too large.
    runExe("prefs set level 3 --data-dir " + d.path(), st);
    for (const char* bad : {"set level seven", "set level 99999999999", "set level", "frobnicate", ""}) {
        std::string out = runExe(std::string("prefs ") + bad + " --data-dir " + d.path(), st);
        EXPECT_EQ(st, 2) << bad;
        EXPECT_NE(out.find("usage"), std::string::npos) << bad;
    }
    EXPECT_EQ(runExe("prefs get level --data-dir " + d.path(), st), "3\n");
}

// Every command and tool answers --help and -h with its usage on stdout, exit 0, and does nothing else.
TEST(GameExe, EveryCommandAndToolAnswersHelpWithItsUsage) {
    ScratchDir d;
    struct H { const char* args; const char* usage; };
    // Two of these would write something if help were noticed too late: "prefs set coins 5" would
    // store a value and "push receive" would leave a message. The two checks after the loop look
    // for those traces.
    const H cases[] = {
        {"--help", "usage: kerbloom [--headless]"},
        {"--headless --frames 5 -h", "usage: kerbloom [--headless]"},
        {"prefs --help", "usage: kerbloom prefs list|get KEY|set KEY VALUE"},
        {"prefs list -h", "usage: kerbloom prefs list|get KEY|set KEY VALUE"},
        {"prefs set coins 5 --help", "usage: kerbloom prefs list|get KEY|set KEY VALUE"},
        {"push --help", "usage: kerbloom push receive"},
        {"push receive --body hello --help", "usage: kerbloom push receive"},
        {"push open -h", "usage: kerbloom push receive"},
        {"push inapp --help", "usage: kerbloom push receive"},
        {"levels --help", "usage: kerbloom levels check"},
        {"levels check --help", "usage: kerbloom levels check"},
        {"levels check --levels 3 -h", "usage: kerbloom levels check"},
    };
    for (const H& c : cases) {
        // Starting at -1 keeps a status that was never filled in from passing as the expected 0.
        int st = -1;
        std::string out = runExe(std::string(c.args) + " --data-dir " + d.path(), st);
        EXPECT_EQ(st, 0) << c.args << ": " << out;
        // rfind with position 0 can match only at the very start, so the usage must be the first
        // thing printed, with no log line ahead of it.
        EXPECT_EQ(out.rfind(c.usage, 0), 0u) << c.args << ": " << out;
    }
    EXPECT_FALSE(std::filesystem::exists(d.file("prefs"))) << "help stored nothing";
    EXPECT_FALSE(std::filesystem::exists(d.file("push-inbox"))) << "help sent nothing";
}

// Command lines that cannot do what they say are refused before anything runs, with the reason.
TEST(GameExe, CommandLinesThatCannotDoWhatTheySayAreRefused) {
    ScratchDir d;
    // Writing a file inside scripts makes scripts a directory. The first case then names a path
    // that exists but is not a file, unlike none.txt, which does not exist at all.
    d.write("scripts/keep", "");
    const std::string data = " --data-dir " + d.path();
    struct B { std::string args; std::string message; };
    const B cases[] = {
        {"--headless --frames 5 --script " + d.file("scripts") + data, "the script " + d.file("scripts") + " is not a file"},
        {"--headless --frames 5 --script " + d.file("none.txt") + data, "no such file"},
        {"--headless --screenshot " + d.file("s.png") + " --at-frame 100 --frames 10" + data, "--at-frame 100 comes after the last frame"},
        {"levels check --bogus", "unknown argument '--bogus'"},
        {"levels check --levels", "--levels needs a value"},
        {"levels", "levels needs a command: check"},
    };
    for (const B& c : cases) {
        int st = -1;
        std::string out = runExe(c.args, st);
        EXPECT_EQ(st, 2) << c.args << ": " << out;
        EXPECT_NE(out.find(c.message), std::string::npos) << c.args << ": " << out;
    }
    EXPECT_FALSE(std::filesystem::exists(d.file("s.png")));
    EXPECT_FALSE(std::filesystem::exists(d.file("prefs"))) << "no game ran";
}

// A screenshot whose frame never comes, because the game quit first, is an error, not a silent exit 0.
TEST(GameExe, AScreenshotTheGameQuitBeforeIsReported) {
    ScratchDir d;
    // The click at 400 opens the quit panel and the one at 420 confirms it, so the game ends 180
    // frames before the screenshot is due. The exit status is 1 here, where command lines refused
    // up front give 2.
    d.write("quit.txt", "400 click Quit\n420 click QuitPanel/Card/Yes\n");
    int st = -1;
    std::string out = runExe("--headless --screenshot " + d.file("q.png") + " --at-frame 600 --data-dir " + d.path() +
                                 " --script " + d.file("quit.txt") + " --log " + d.file("log.txt"),
                             st);
    EXPECT_EQ(st, 1) << out;
    EXPECT_NE(out.find("the game ended after frame 420, before frame 600: no screenshot written"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(d.file("q.png")));
}

// A start scene whose object has a number for a name fails to load with the field path; it used to
// end in an uncaught exception (exit 134).
TEST(GameExe, AStartSceneWithAWrongTypedValueFailsWithItsFieldPath) {
    // The content root holds nothing but the broken scene, and prefs go to a directory of their
    // own. The output must have both the field path from the loader and the final line saying that
    // the game cannot start.
    ScratchDir content, data;
    content.write("scenes/Bad.json", R"({"objects":[{"name":1}]})");
    int st = -1;
    std::string out = runExe("--headless --frames 5 --content " + content.path() + " --scene Bad --data-dir " + data.path(), st);
    EXPECT_EQ(st, 2) << out;
    EXPECT_NE(out.find("error: scenes/Bad.json: objects[0]: name: expected a string"), std::string::npos) << out;
    EXPECT_NE(out.find("kerbloom: cannot start: the scene 'Bad' did not load"), std::string::npos) << out;
}

// ---- --stats ----

// The figures from frames whose times are given: the median and 99th percentile of all of them, the
// worst frame of all and the worst that loaded no scene, with their frame numbers and kinds.
TEST(FrameStats, ReportsMedianPercentileWorstFramesAndTheLongestLoad) {
    Engine engine;
    app::FrameStats stats(engine, {});
    using K = app::FrameStats::Kind;
    // Times are recorded in seconds and reported in whole microseconds. Frame f takes f
    // microseconds, so a time's rank among these 200 equals its value, which makes the expected
    // figures easy to work out.
    for (int f = 1; f <= 200; ++f) stats.record(f, f * 1e-6, K::Frame); // 1..200 us
    // The load frame is the slowest overall, at 90500 us, but is left out of the frame-not-load
    // line. There the plan frame wins with 4200 us, ahead of the slowest plain frame at 200 us.
    stats.record(201, 0.0905, K::Load);
    stats.record(202, 0.0042, K::Plan);
    // Scene loads are kept apart from frame times: the longest one is reported as 9100 us with its
    // name, although the load frame above took 90500 us. The shorter GamePlay load does not
    // appear.
    stats.recordLoad("GamePlay 2", 0.0091);
    stats.recordLoad("GamePlay", 0.0035);
    // 202 frames: the median is the 102nd smallest (102 us), the 99th percentile the 200th (200 us).
    EXPECT_EQ(stats.report(), "frames 202\n"
                              "frame median_us 102 p99_us 200 worst_us 90500 at 201 (load)\n"
                              "frame-not-load worst_us 4200 at 202 (plan)\n"
                              "scene-load longest_us 9100 (GamePlay 2)\n");
}

// Through the executable: the four lines come last, the frames are counted, the times agree with one
// another, and the attract mode's first scenes (the splash at least) are among the loads.
TEST(GameExe, StatsPrintFourLinesOfFrameTimesAtExit) {
    ScratchDir d;
    int st = -1;
    std::string out = runExe("--headless --autopilot --ads none --frames 600 --stats --data-dir " + d.path(), st);
    ASSERT_EQ(st, 0) << out;
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // This must be fatal: with fewer than four lines, the unsigned subtraction below would wrap
    // round and index far outside the vector.
    ASSERT_GE(lines.size(), 4u) << out;
    const std::string* last = &lines[lines.size() - 4];
    EXPECT_EQ(last[0], "frames 600");
    long median = 0, p99 = 0, worst = 0, worstAt = 0, notLoad = 0, notLoadAt = 0, longest = 0;
    char kind[16] = {}, notLoadKind[16] = {}, scene[64] = {}, end = 0;
    // sscanf returns the number of conversions and says nothing about literal text after the last
    // one. Reading the closing bracket with %c makes it count, giving 6, and lets it be compared
    // afterwards. The width 15 leaves room in the 16-byte buffer for the terminating zero.
    ASSERT_EQ(std::sscanf(last[1].c_str(), "frame median_us %ld p99_us %ld worst_us %ld at %ld (%15[a-z]%c", &median, &p99,
                          &worst, &worstAt, kind, &end), 6) << last[1];
    EXPECT_EQ(end, ')');
    EXPECT_TRUE(std::string(kind) == "load" || std::string(kind) == "plan" || std::string(kind) == "frame") << last[1];
    ASSERT_EQ(std::sscanf(last[2].c_str(), "frame-not-load worst_us %ld at %ld (%15[a-z]%c", &notLoad, &notLoadAt,
                          notLoadKind, &end), 4) << last[2];
    EXPECT_EQ(end, ')');
    EXPECT_TRUE(std::string(notLoadKind) == "plan" || std::string(notLoadKind) == "frame") << last[2];
    // The name is read up to the closing bracket, not up to a space, because scene names can
    // contain spaces, as in "GamePlay 2".
    ASSERT_EQ(std::sscanf(last[3].c_str(), "scene-load longest_us %ld (%63[^)]%c", &longest, scene, &end), 3) << last[3];
    EXPECT_EQ(end, ')');
    // Real times differ between runs, so only relations that must hold are tested. The worst frame
    // outside loads can equal the overall worst but not exceed it.
    EXPECT_LE(median, p99);
    EXPECT_LE(p99, worst);
    EXPECT_LE(notLoad, worst);
    for (long at : {worstAt, notLoadAt}) {
        EXPECT_GE(at, 1);
        EXPECT_LE(at, 600);
    }
    EXPECT_GT(longest, 0);
    // Looks the printed name up among the scene files, so a garbled or cut name fails even though
    // the line had the right shape.
    EXPECT_TRUE(std::filesystem::exists(std::string(KB_CONTENT_DIR) + "/scenes/" + scene + ".json")) << last[3];
}

TEST(GameExe, BadArgumentsExitNonZeroWithAMessage) {
    int st = 0;
    std::string out = runExe("--frames nope", st);
    EXPECT_EQ(st, 2);
    EXPECT_NE(out.find("--frames needs a whole number"), std::string::npos) << out;
}

} // namespace

namespace {

TEST(GameExe, AFreshInstallEndsOnTheMainMenuWithTheFourDefaults) {
    ScratchDir d;
    int st = 0;
    // The run is judged by what it leaves behind: no error line in the log, and exactly these four
    // keys in the prefs. A new default stored on first start has to be added to the list below.
    std::string log = runExe("--headless --frames 400 --data-dir " + d.path(), st);
    EXPECT_EQ(st, 0) << log;
    EXPECT_EQ(log.find("error: "), std::string::npos) << log;
    EXPECT_EQ(runExe("prefs list --data-dir " + d.path(), st), "Music=2\nRespawn=4\nSound=2\nlevel=1\n");
}

TEST(GameExe, AScriptClickGoesThroughTheMenuToTheLevelGrid) {
    ScratchDir d;
    d.write("play.txt", "# the play button, pressed as a player would\n400 click Play\n");
    int st = 0;
    std::string log = runExe("--headless --frames 460 --data-dir " + d.path() + " --script " + d.file("play.txt"), st);
    EXPECT_EQ(st, 0) << log;
    EXPECT_NE(log.find("CLEAR UPTO=1 "), std::string::npos) << "the level grid started: " << log;
    EXPECT_EQ(runExe("prefs get clear --data-dir " + d.path(), st), "1\n");
}

TEST(GameExe, AScriptNamingNoObjectIsReportedWithItsLine) {
    ScratchDir d;
    d.write("bad.txt", "10 click NoSuchButton\n");
    int st = 0;
    std::string log = runExe("--headless --frames 20 --data-dir " + d.path() + " --script " + d.file("bad.txt"), st);
    EXPECT_NE(log.find("error: script line 1 (frame 10): no active object named 'NoSuchButton'"), std::string::npos) << log;
}

} // namespace

// ---- game flows through the executable, from a fresh data dir ----------------------------------------

namespace {

// Counts lines that begin with the prefix; the same text further along a line does not count. For
// the prefix "error: ", the log "error: a\nx error: b\nerror: c" gives 2. A last line without a
// newline is still counted, because its end is taken as the end of the log.
int countLines(const std::string& log, const std::string& prefix) {
    int n = 0;
    for (size_t at = 0; at < log.size();) {
        size_t end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        n += log.compare(at, prefix.size(), prefix) == 0;
        at = end + 1;
    }
    return n;
}

TEST(GameFlowExe, AFreshInstallOpenedOnTheGarageByALinkPlaysLevelOne) {
    struct Row {
        const char* how;
        const char* push;   // the kerbloom push command that leaves the link
        const char* script; // the garage's play, then the level's pause button
    };
    // The first row plays from frame 400 and the second already from frame 100. In both, the pause
    // button is clicked 60 frames after play, by which time the level must be up.
    const Row rows[] = {
        {"a notification opened through its button", "push open --body hi --data '{\"car\":1}' --button go",
         "400 click Play\n460 click PauseButton\n"},
        {"an in-app click", "push inapp --click car", "100 click Play\n160 click PauseButton\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.how);
        ScratchDir d;
        int st = 0;
        // The push command has to run before the game and in the same data directory, since that
        // is where the game finds the link.
        runExe(std::string(r.push) + " --data-dir " + d.path(), st);
        ASSERT_EQ(st, 0);
        d.write("s.txt", r.script);
        std::string log = runExe("--headless --frames 480 --data-dir " + d.path() + " --script " + d.file("s.txt"), st);
        EXPECT_EQ(st, 0) << log;
        // A click on an object that is not there logs an error line. Having none therefore proves
        // that both the garage's play button and the level's pause button existed when they were
        // clicked.
        EXPECT_EQ(countLines(log, "error: "), 0) << "the level came and its pause button was there: " << log;
        EXPECT_EQ(countLines(log, "garage: level 0 has no scene; starting level 1"), 1) << log;
        EXPECT_EQ(runExe("prefs get level --data-dir " + d.path(), st), "1\n");
    }
}

TEST(GameFlowExe, ARewardAtTheTopOfTheBalanceKeepsItThereAndTheFreeCarOpen) {
    ScratchDir d;
    int st = 0;
    // This leaves room for 647 more coins below 2147483647, the largest 32-bit signed value. A
    // reward larger than that must stop at the limit, as adding it in full would not fit.
    runExe("prefs set coins 2147483000 --data-dir " + d.path(), st);
    ASSERT_EQ(st, 0);
    d.write("s.txt", "400 click FreeCoins\n700 click Play\n800 click Levels/1\n900 click Canvas/Play\n");
    std::string log =
        runExe("--headless --frames 960 --ads watch --data-dir " + d.path() + " --script " + d.file("s.txt"), st);
    EXPECT_EQ(st, 0) << log;
    EXPECT_EQ(countLines(log, "Not enough Coins!"), 0) << log;
    EXPECT_EQ(countLines(log, "error: "), 0) << "the garage's play button was there: " << log;
    EXPECT_EQ(runExe("prefs get coins --data-dir " + d.path(), st), "2147483647\n") << "paid, and stopped at the limit";
}

TEST(GameFlowExe, EscapeOverTheLevelsSettingsPanelDoesNotPauseTheLevelUnderIt) {
    ScratchDir d;
    // Escape closes the settings panel; only the next one, with the panel gone, pauses.
    d.write("s.txt",
            "400 click Play\n500 click Levels/1\n600 click Canvas/Play\n"
            "700 click SettingsButton\n710 key escape down\n711 key escape up\n"
            "740 key escape down\n741 key escape up\n760 key escape down\n761 key escape up\n");
    int st = 0;
    std::string log = runExe("--headless --frames 780 --data-dir " + d.path() + " --script " + d.file("s.txt"), st);
    EXPECT_EQ(st, 0) << log;
    EXPECT_EQ(countLines(log, "error: "), 0) << log;
    // The pause asks for an interstitial: once, for the escape after the panel was closed.
    EXPECT_EQ(countLines(log, "Interstitial_Video_Mobile called"), 1) << log;
    // The settings' own close ran between the opening (its interstitial, the last one asked for
    // before the pause) and the pause: it hides the top banner, which the pause shows again.
    const size_t paused = log.find("Interstitial_Video_Mobile called");
    // Searches backwards from the pause for the last opening before it, since earlier ones may be
    // in the log too. The search after that runs forwards from the opening, so an older banner
    // line cannot stand in for the panel's close. If no banner line follows, find returns npos,
    // the largest value, and the comparison fails as it should.
    const size_t opened = log.rfind("ShowMobileInterstitial called", paused);
    ASSERT_NE(opened, std::string::npos) << log;
    const size_t closed = log.find("ShowHideBannerTop@", opened);
    EXPECT_LT(closed, paused) << log;
}

} // namespace
