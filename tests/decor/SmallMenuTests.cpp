/*
 * Checks three small menu scripts by stepping an exact number of frames and reading what changed:
 * a percentage counter with a turning image, a script that hides a button depending on the stored
 * level, and one that lifts the global pause. The scenes are JSON strings, with the values under
 * test inserted where they vary. The last two scripts act once, when they first run, so whether a
 * value is set before or after that frame decides the result. The pause tests install their own
 * mixer to record what it is told and put the old one back at the end.
 */
#include "DecorFixture.h"

#include "engine/audio/AudioSource.h"
#include "engine/ui/Text.h"

#include <optional>

using namespace kb;
using namespace kb::test;

namespace {

// ---- LoadingMainScene ---------------------------------------------------------------------------------

class LoadingTest : public DecorFixture {
protected:
    // std::to_string writes six decimals, so 41.3f arrives as 41.299999, while the halves used
    // below stay exact and are true ties when rounded. Without withText the LoadingText field is
    // left out together with its comma, which keeps the JSON valid.
    void load(float start, float speed, bool withText = true) {
        loadOnly(R"({"objects": [
            {"name": "Spinner", "id": "spin"},
            {"name": "Counter", "id": "count", "components": [{"type": "Text"}]},
            {"name": "Loader", "components": [{"type": "LoadingMainScene", "fields": {
                "RotationImage": "#spin", "LoadingPlus": )" + std::to_string(start) + R"(, "Speed": )" +
                 std::to_string(speed) + (withText ? R"(, "LoadingText": "#count")" : "") + R"(}}]}]})");
    }
    std::string shown() { return eng().find("Counter")->get<Text>()->text; }
    // The spinner's turn about z so far, in degrees (0 to 360).
    float spin() { return eng().find("Spinner")->transform().eulerAngles().z; }
};

TEST_F(LoadingTest, CountsPerFrameAndShowsTheRoundedValue) {
    struct Row {
        const char* what;
        float start, speed;
        int frames;
        const char* text;
    };
    // Counting comes before the cap and the rounding. From 95 with Speed 10 the sum is 105 and
    // shows 100; from 1 with Speed 0.5 three frames give 1.5, 2 and 2.5, and 2.5 shows as "2"
    // because ties go to the even number. From 10 with Speed -4 the values are 6 and 2.
    const Row rows[] = {
        {"climbs by Speed each frame", 0, 10, 3, "30"},
        {"one frame past 100 shows exactly 100", 95, 10, 1, "100"},
        {"a huge step still stops at 100", 0, 1000, 1, "100"},
        {"stays at 100 afterwards", 99.5f, 1, 20, "100"},
        {"Speed 0 keeps the start value, rounded", 41.3f, 0, 5, "41"},
        {"a half rounds to the even neighbour below", 2.5f, 0, 2, "2"},
        {"a half rounds to the even neighbour above", 3.5f, 0, 2, "4"},
        {"0.5 rounds to 0", 0.5f, 0, 1, "0"},
        {"a half reached by counting", 1, 0.5f, 3, "2"},
        {"a fraction above a half rounds up", 0, 0.75f, 1, "1"},
        {"a start above 100 is brought down to 100", 250, 0, 1, "100"},
        {"a negative Speed counts down", 10, -4, 2, "2"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        load(r.start, r.speed);
        eng().stepFrames(r.frames);
        EXPECT_EQ(shown(), r.text);
    }
}

TEST_F(LoadingTest, TheImageTurnsThreeDegreesAboutZEveryFrameEvenAtTheEnd) {
    // At Speed 50 the count reaches 100 in the second frame, at Speed 0 it never moves. The image
    // must turn 20 x 3 = 60 degrees either way.
    for (float speed : {0.0f, 50.0f}) {
        SCOPED_TRACE(speed);
        load(0, speed);
        eng().stepFrames(10);
        EXPECT_NEAR(spin(), 30, 1e-3);
        eng().stepFrames(10);
        EXPECT_NEAR(spin(), 60, 1e-3) << "the count is long at 100 and the image still turns";
        Vec3 e = eng().find("Spinner")->transform().eulerAngles();
        EXPECT_NEAR(e.x, 0, 1e-3);
        EXPECT_NEAR(e.y, 0, 1e-3);
    }
}

TEST_F(LoadingTest, TheCountIsPerFrameNotPerSecond) {
    load(0, 1);
    // Two frames of half a second tell the ways of counting apart: per frame gives 2, per real
    // second would give 1, and per scaled second 0, as the time scale is 0.
    eng().setTimeScale(0);
    eng().step(0.5f);
    eng().step(0.5f);
    EXPECT_EQ(shown(), "2");
}

TEST_F(LoadingTest, WithoutATextItKeepsCountingAndWarnsOnce) {
    load(0, 1, false);
    eng().stepFrames(5);
    EXPECT_EQ(m_log.countStartingWith("warning: LoadingMainScene on 'Loader' has no LoadingText"), 1);
    // Five frames of three degrees make 15, which shows that the script ran on in every frame
    // after its warning.
    EXPECT_NEAR(spin(), 15, 1e-3);
}

// ---- NextButton ---------------------------------------------------------------------------------------

class NextButtonTest : public DecorFixture {
protected:
    void load(bool panelShown = true) {
        loadOnly(R"({"objects": [
            {"name": "Panel", "active": )" + std::string(panelShown ? "true" : "false") + R"(, "children": [
                {"name": "Next", "id": "next"},
                {"name": "Hider", "components": [{"type": "NextButton", "fields": {"NExtbtn": "#next"}}]}]}]})");
    }
    // The button may be hidden and then cannot be found by name, so it is reached as a child of
    // Panel. The result is null when Panel itself is not found.
    GameObject* next() {
        GameObject* panel = eng().find("Panel");
        return panel ? panel->findChild("Next") : nullptr;
    }
};

TEST_F(NextButtonTest, HidesTheButtonOnlyOnTheLastLevel) {
    struct Row {
        const char* what;
        std::optional<int32_t> level;
        bool shown;
    };
    // The values on both sides of 60 show that the test is for equality: 61 keeps the button just
    // as 59 does.
    const Row rows[] = {
        {"level 59 keeps it", 59, true},
        {"level 60, the last, hides it", 60, false},
        {"a missing key reads 0 and keeps it", std::nullopt, true},
        {"level 1 keeps it", 1, true},
        {"beyond the last level keeps it", 61, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row needs its own engine. The row with the missing key follows the one that stored
        // 60, and a leftover 60 would hide the button.
        makeEngine(m_content.path());
        if (r.level) eng().prefs().setInt("level", *r.level);
        load();
        eng().step();
        ASSERT_NE(next(), nullptr);
        EXPECT_EQ(next()->activeSelf(), r.shown);
    }
}

TEST_F(NextButtonTest, ReadsTheLevelOnceWhenItFirstRuns) {
    eng().prefs().setInt("level", 59);
    load();
    eng().step();
    // The script has had its first frame by now, so the 60 comes too late to hide anything.
    eng().prefs().setInt("level", 60);
    eng().stepFrames(3);
    EXPECT_TRUE(next()->activeSelf());
}

TEST_F(NextButtonTest, OnAHiddenPanelItActsWhenThePanelIsFirstShown) {
    eng().prefs().setInt("level", 59);
    load(false);
    eng().step();
    // Stored after the load but before the panel is shown. The button can only end up hidden if
    // the script reads the level at its first run and not while the scene loads.
    eng().prefs().setInt("level", 60);
    // Hidden objects are not found by name, so through the roots.
    GameObject* panel = eng().roots().front().get();
    panel->setActive(true);
    eng().step();
    EXPECT_FALSE(next()->activeSelf());
}

// ---- manager ------------------------------------------------------------------------------------------

// Records what the global pause tells the mixer.
class PauseRecorder : public AudioMixer {
public:
    void play(AudioSource&, AudioClip&, bool, float) override {}
    void stop(AudioSource&) override {}
    bool isPlaying(const AudioSource&) const override { return false; }
    // Keeps the values in call order, so a test can check both what was sent and how often.
    void setPaused(bool p) override { pauses.push_back(p); }
    void forget(AudioSource&) override {}
    std::vector<bool> pauses;
};

class ManagerTest : public DecorFixture {
protected:
    void SetUp() override {
        DecorFixture::SetUp();
        // The current mixer has to be read before the next line replaces it, or there would be
        // nothing to restore.
        m_previous = AudioMixer::installed(eng());
        AudioMixer::install(eng(), &mixer);
    }
    // The engine was given a pointer to a member of this fixture, so the earlier mixer must be
    // back before the fixture is destroyed. The pause is lifted because a test may end with it
    // still set.
    void TearDown() override {
        AudioListener::setPaused(eng(), false);
        AudioMixer::install(eng(), m_previous);
    }
    PauseRecorder mixer;
    AudioMixer* m_previous = nullptr;
};

TEST_F(ManagerTest, ASceneEnteredFromAPausedLevelRunsAndPlays) {
    writeScene("Paused", R"({"objects": [{"name": "level"}]})");
    writeScene("Menu", R"({"objects": [{"name": "m", "components": [{"type": "manager"}]}]})");
    ASSERT_TRUE(eng().loadSceneNow("Paused"));
    eng().setTimeScale(0);
    AudioListener::setPaused(eng(), true);
    eng().step();
    // Drops the true recorded by the pause above, so that the comparison below sees just what the
    // new scene sends: a single false.
    mixer.pauses.clear();
    eng().loadScene("Menu");
    eng().step(); // the load happens at the end of this frame
    EXPECT_EQ(eng().timeScale(), 0) << "nothing changes before the scene's first frame";
    eng().step();
    EXPECT_EQ(eng().timeScale(), 1);
    EXPECT_FALSE(AudioListener::paused(eng()));
    EXPECT_EQ(mixer.pauses, (std::vector<bool>{false}));
    double before = eng().time();
    eng().step();
    EXPECT_GT(eng().time(), before) << "game time runs again";
}

TEST_F(ManagerTest, ActsOnlyWhenItFirstRuns) {
    loadOnly(R"({"objects": [{"name": "m", "components": [{"type": "manager"}]}]})");
    eng().step();
    // The script has already run once, so a pause set from here on must stay. If it acted in each
    // frame, the time scale would be back at 1 after these steps.
    eng().setTimeScale(0);
    AudioListener::setPaused(eng(), true);
    eng().stepFrames(3);
    EXPECT_EQ(eng().timeScale(), 0);
    EXPECT_TRUE(AudioListener::paused(eng()));
}

} // namespace
