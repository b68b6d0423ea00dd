/*
 * Tests two selection scripts that work together through stored preferences: one writes the key
 * "level", the other reads it, chooses a scene by it and writes the key "car". The first two
 * groups use tiny scenes written for the test and call the script methods by name, while the last
 * group clicks the buttons of the shipped scenes. A scene requested by a button becomes active at
 * the end of a frame, so a step stands between the press and the check of the active scene.
 * Preferences and log lines outlast a scene load, so the order of storing, clearing, loading and
 * stepping matters.
 */
#include "DecorFixture.h"

#include "engine/ui/Text.h"
#include "game/selection/simple/MenusScript.h"
#include "game/selection/simple/levelSelect.h"

#include <optional>

using namespace kb;
using namespace kb::test;

namespace {

// ---- levelSelect ---------------------------------------------------------------------------------------

class LevelSelectTest : public DecorFixture {
protected:
    void SetUp() override {
        DecorFixture::SetUp();
        writeScene("garage", R"({"objects": [{"name": "the garage"}]})");
        writeScene("Pick", R"({"objects": [{"name": "Menu", "components": [{"type": "levelSelect"}]}]})");
    }
    // The step gives the script its first frame, in which it can store its starting level. The
    // returned reference belongs to this scene, so it must be fetched again after another scene
    // has been loaded.
    game::levelSelect& enter() {
        EXPECT_TRUE(eng().loadSceneNow("Pick"));
        eng().step();
        return *eng().findObjectOfType<game::levelSelect>();
    }
    int32_t level() { return eng().prefs().getInt("level"); }
};

TEST_F(LevelSelectTest, EnteringTheScreenMakesLevelOneCurrentWhateverCameBefore) {
    // The three cases are no stored value, a value one of the nine buttons could have stored, and
    // one that none of them could.
    for (std::optional<int32_t> before : {std::optional<int32_t>{}, std::optional<int32_t>{7}, std::optional<int32_t>{60}}) {
        SCOPED_TRACE(before ? std::to_string(*before) : "missing");
        makeEngine(m_content.path());
        if (before) eng().prefs().setInt("level", *before);
        enter();
        EXPECT_EQ(level(), 1);
    }
}

TEST_F(LevelSelectTest, EachLevelButtonStoresItsOwnNumberAndStaysOnTheScreen) {
    auto& pick = enter();
    for (int n = 1; n <= 9; ++n) {
        SCOPED_TRACE(n);
        // The method is looked up by its name, so n = 3 calls "level3". A false result ends the
        // test, since the stored number would then say nothing about the button.
        ASSERT_TRUE(pick.call("level" + std::to_string(n)));
        eng().step();
        EXPECT_EQ(level(), n);
        EXPECT_EQ(eng().activeSceneName(), "Pick");
    }
    EXPECT_EQ(m_log.countStartingWith("error:"), 0);
}

TEST_F(LevelSelectTest, NextLoadsTheGaragePlainlyKeepingTheChosenLevel) {
    struct Row {
        const char* what;
        const char* choice; // nullptr: no level button first
        int32_t level;
    };
    // The rows share one engine, so the 5 stored by the first row is still there when the second
    // begins. That row expects 1 because entering the screen has overwritten it.
    const Row rows[] = {{"level5 then next", "level5", 5}, {"next alone", nullptr, 1}, {"level9 then next", "level9", 9}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        auto& pick = enter();
        if (r.choice) pick.call(r.choice);
        pick.next();
        EXPECT_EQ(eng().activeSceneName(), "Pick") << "a plain load happens at the end of the frame";
        eng().step();
        EXPECT_EQ(eng().activeSceneName(), "garage");
        EXPECT_EQ(level(), r.level);
    }
}

// ---- MenusScript ---------------------------------------------------------------------------------------

class MenusScriptTest : public DecorFixture {
protected:
    void SetUp() override {
        DecorFixture::SetUp();
        // The scenes are empty because only their names matter: the tests check which one becomes
        // active.
        for (int n = 1; n <= 15; ++n) writeScene(std::to_string(n), R"({"objects": []})");
        writeScene("Fallback", R"({"objects": []})");
        writeScene("Cars", R"({"objects": [{"name": "Menu", "components": [
            {"type": "MenusScript", "fields": {"levelname": "Fallback"}}]}]})");
    }
    // The level must be stored before the scene loads, because the script reads it when it starts.
    // It is stored through eng(), so the new engine has to be made first. The log is cleared so
    // that the counts cover this run alone.
    game::MenusScript& enter(std::optional<int32_t> level) {
        makeEngine(m_content.path());
        m_log.clear();
        if (level) eng().prefs().setInt("level", *level);
        EXPECT_TRUE(eng().loadSceneNow("Cars"));
        eng().step();
        return *eng().findObjectOfType<game::MenusScript>();
    }
};

TEST_F(MenusScriptTest, StartLogsTheLevelAndPointsAtItsSceneOnlyForOneToFifteen) {
    struct Row {
        std::optional<int32_t> stored;
        // The expected line is "leve" followed by the number, as in leve15 or leve-3, spelt the
        // way the script prints it.
        const char* line;
        const char* levelname;
    };
    const Row rows[] = {
        {1, "leve1", "1"},
        {9, "leve9", "9"},
        {15, "leve15", "15"},
        {16, "leve16", "Fallback"}, // beyond 15: the scene object's name stays
        {0, "leve0", "Fallback"},
        {std::nullopt, "leve0", "Fallback"}, // a missing key reads 0
        {-3, "leve-3", "Fallback"},
        {60, "leve60", "Fallback"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        auto& menus = enter(r.stored);
        EXPECT_EQ(m_log.count(r.line), 1);
        EXPECT_EQ(menus.level, r.stored.value_or(0));
        EXPECT_EQ(menus.levelname, r.levelname);
    }
}

TEST_F(MenusScriptTest, EachCarButtonStoresItsNumberFromOneAndLoadsTheLevelScene) {
    for (int car = 1; car <= 12; ++car) {
        SCOPED_TRACE(car);
        // Pressing a car button leaves the scene, so each car needs a fresh entry. Level 4 lies
        // within 1 to 15, so the target is scene "4".
        auto& menus = enter(4);
        // Entering has already logged "leve4"; after the clear the log holds only what the button
        // causes.
        m_log.clear();
        ASSERT_TRUE(menus.call("car" + std::to_string(car)));
        eng().step();
        EXPECT_EQ(eng().prefs().getInt("car"), car) << "counted from 1, unlike the garage's indices";
        EXPECT_EQ(eng().activeSceneName(), "4");
        // Only the first and the eleventh car say where they go, before going.
        bool says = car == 1 || car == 11;
        EXPECT_EQ(m_log.count("4"), says ? 1 : 0);
        EXPECT_EQ(m_log.countStartingWith("error:"), 0);
    }
}

TEST_F(MenusScriptTest, OutsideOneToFifteenEveryCarLoadsTheSceneObjectsLevelname) {
    // These are the nearest values outside the range on either side, so a bound that is off by one
    // would load another scene.
    for (int32_t stored : {16, 0}) {
        for (int car = 1; car <= 12; ++car) {
            SCOPED_TRACE(std::to_string(stored) + " car" + std::to_string(car));
            auto& menus = enter(stored);
            menus.call("car" + std::to_string(car));
            eng().step();
            EXPECT_EQ(eng().activeSceneName(), "Fallback");
            EXPECT_EQ(eng().prefs().getInt("car"), car);
        }
    }
}

TEST_F(MenusScriptTest, LevelCheckFollowsTheCurrentValueOfLevel) {
    auto& menus = enter(16);
    menus.level = 12;
    menus.LevelCheck();
    EXPECT_EQ(menus.levelname, "12");
    // LevelCheck leaves levelname alone when the level is out of range. With 30 the name therefore
    // stays at "12" from the call before and does not go back to "Fallback".
    menus.level = 30;
    menus.LevelCheck();
    EXPECT_EQ(menus.levelname, "12");
}

// ---- the shipped scenes these scripts load ----------------------------------------------------------

class ShippedScenesTest : public DecorFixture {
protected:
    // Replaces the engine made by the base SetUp with one that reads the shipped content instead
    // of the test's own folder.
    void SetUp() override {
        DecorFixture::SetUp();
        makeEngine(KB_CONTENT_DIR);
    }
    // An ASSERT that fails in here returns from this helper only. The failure is recorded, but the
    // calling test goes on with its next line.
    void click(const std::string& path) {
        GameObject* g = eng().find(path);
        ASSERT_NE(g, nullptr) << path;
        ASSERT_TRUE(EventSystem::click(*g)) << path;
    }
};

TEST_F(ShippedScenesTest, EveryOneLoadsCleanly) {
    std::vector<std::string> names{"garage"};
    for (int n = 1; n <= 15; ++n) names.push_back(std::to_string(n));
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        // Cleared before the load, so that messages from loading count as well as those from the
        // first frame.
        m_log.clear();
        ASSERT_TRUE(eng().loadSceneNow(name)) << ::testing::PrintToString(m_log.lines());
        eng().step();
        EXPECT_EQ(m_log.countStartingWith("error:"), 0) << ::testing::PrintToString(m_log.lines());
        EXPECT_EQ(m_log.countStartingWith("warning:"), 0) << ::testing::PrintToString(m_log.lines());
    }
}

TEST_F(ShippedScenesTest, ALevelScreenLeadsToTheGarageWhichLeadsToTheChosenLevel) {
    ASSERT_TRUE(eng().loadSceneNow("7"));
    eng().step();
    EXPECT_EQ(eng().find("Canvas/Title")->get<Text>()->text, "Level 7");
    // The screen is titled "Level 7", yet entering it stores 1: the stored level comes from the
    // buttons and not from the scene's name.
    EXPECT_EQ(eng().prefs().getInt("level"), 1);
    click("Canvas/Level 5");
    click("Canvas/Next");
    eng().step();
    ASSERT_EQ(eng().activeSceneName(), "garage");
    m_log.clear();
    // The step before this one ended with the garage being loaded. This one is the garage's first
    // frame, in which its script logs the level.
    eng().step();
    EXPECT_TRUE(m_log.contains("leve5"));
    // Car 11 is one of the two cars that log their target scene, so this press also covers that
    // line.
    click("Canvas/Car 11");
    eng().step();
    EXPECT_EQ(eng().prefs().getInt("car"), 11);
    EXPECT_EQ(eng().activeSceneName(), "5");
    EXPECT_TRUE(m_log.contains("5"));
}

TEST_F(ShippedScenesTest, EveryButtonOfTheGarageAndOfALevelScreenDoesWhatItsLabelSays) {
    for (int car = 1; car <= 12; ++car) {
        SCOPED_TRACE(car);
        // Stored before the garage loads, because its script picks the target scene from this
        // value when it starts.
        eng().prefs().setInt("level", 2);
        ASSERT_TRUE(eng().loadSceneNow("garage"));
        eng().step();
        std::string name = "Car " + std::to_string(car);
        EXPECT_EQ(eng().find("Canvas/" + name + "/Label")->get<Text>()->text, name);
        click("Canvas/" + name);
        eng().step();
        EXPECT_EQ(eng().prefs().getInt("car"), car);
        EXPECT_EQ(eng().activeSceneName(), "2");
    }
    for (int level = 1; level <= 9; ++level) {
        SCOPED_TRACE(level);
        ASSERT_TRUE(eng().loadSceneNow("12"));
        eng().step();
        std::string name = "Level " + std::to_string(level);
        EXPECT_EQ(eng().find("Canvas/" + name + "/Label")->get<Text>()->text, name);
        // No step is needed before the check: a level button stores its number at once, unlike a
        // scene load.
        click("Canvas/" + name);
        EXPECT_EQ(eng().prefs().getInt("level"), level);
    }
}

} // namespace
