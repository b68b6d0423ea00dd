// The level controller's start-up and its in-level controls: which level and car it shows and where
// the car stands, the fallbacks where the store or the scene breaks its limits, pause, settings,
// the camera views, the audio settings and the control-scheme buttons.
#include "LevelFixture.h"

#include "game/level/maps/LevelGeometry.h"

using namespace kb;
using namespace kb::test;

namespace {

// Starts levels with chosen store values and checks what the level controller makes of them, then
// works its buttons and keys. Each start reads the level, the car, the Respawn code with its
// checkpoint index, the sound values and the control scheme, so a case sets these before or
// through visit. Where a value is out of range the controller falls back and writes one
// "finishscript: " line, which the cases count. Pause and settings are judged by the time scale,
// with physics, fuel and timed panels expected to stand still at 0.
class Start : public LevelFixture {
protected:
    // The number of lines written by the level controller about a limit it fell back from.
    int fallbackLines() { return m_log.countStartingWith("finishscript: "); }
    // Works out the spawn from the map file, apart from the scene. The height is left at 0, and
    // the caller adds the level object's position but not its 0.7 scale. A file that fails to load
    // is recorded as a failure and gives the origin.
    static Vec3 spawnOnMap(int level) {
        std::vector<game::Diagnostic> problems;
        char file[32];
        std::snprintf(file, sizeof file, "levels/level%02d.txt", level);
        auto course = game::LevelGeometry::load(std::string(KB_TEST_CONTENT_DIR) + "/" + file, file, problems);
        EXPECT_TRUE(course.has_value()) << file;
        return course ? Vec3{course->spawn.x, 0, course->spawn.z} : Vec3{};
    }
    int activeLevelObjects() {
        int n = 0;
        // Entries may be empty, as a scene's list keeps positions for levels hosted elsewhere;
        // those count as not active.
        for (auto& l : level()->AllLevels) n += l && l->activeSelf();
        return n;
    }
};

// ---- which level ----------------------------------------------------------------------------------

struct LevelRow {
    // The number exactly as stored, which may lie far outside the list.
    int32_t stored;
    const char* scene;
    const char* shown;
    bool fallback; // the scene has no level object at the stored level's position
};
// GoogleTest finds this by argument-dependent lookup and uses it to name a failing row, so it has
// to stay in the same namespace as LevelRow.
void PrintTo(const LevelRow& r, std::ostream* os) { *os << "level " << r.stored << " in " << r.scene; }
class LevelChoice : public Start, public ::testing::WithParamInterface<LevelRow> {};

TEST_P(LevelChoice, ShowsTheLevelAtPositionLevelMinusOneAndOnlyIt) {
    const LevelRow& r = GetParam();
    visit(r.stored, 0, {}, r.scene);
    game::finishscript* l = level();
    ASSERT_NE(l->LevelObj.get(), nullptr);
    EXPECT_EQ(l->LevelObj->name(), r.shown);
    // The count catches a second level left switched on, which checking the shown one alone would
    // miss.
    EXPECT_EQ(activeLevelObjects(), 1);
    EXPECT_EQ(l->LevelObj->transform().localScale(), (Vec3{0.7f, 0.7f, 0.7f}));
    EXPECT_EQ(fallbackLines(), r.fallback ? 1 : 0);
    ASSERT_NE(car(), nullptr) << "a car is spawned whatever the level";
}
// The position is the stored number less one, so 59 reads position 58. The fallback depends on the
// scene and not on the number: 1 and 33 both end at "Level 2" in "GamePlay". The INT32_MIN row
// guards the subtraction, as taking one from it overflows 32 bits; like 0 and -7 it means the
// first position, which "GamePlay 9" does not fill.
INSTANTIATE_TEST_SUITE_P(Table, LevelChoice, ::testing::Values(
    LevelRow{1, "GamePlay 2", "Level 1", false},   // the first position
    LevelRow{0, "GamePlay 2", "Level 1", false},   // 0 and below take the first position too
    LevelRow{-7, "GamePlay 2", "Level 1", false},
    LevelRow{12, "GamePlay 2", "Level 12", false}, // position 11
    LevelRow{3, "GamePlay 7", "Level 3", false},
    LevelRow{59, "GamePlay", "Level 59", false},   // the list's last entry
    LevelRow{1, "GamePlay", "Level 2", true},      // position 0 of "GamePlay" is level 1's, hosted elsewhere
    LevelRow{33, "GamePlay", "Level 2", true},     // another scene's level
    LevelRow{99, "GamePlay 10", "Level 10", true}, // beyond the list
    LevelRow{INT32_MIN, "GamePlay 9", "Level 5", true}));

TEST_F(Start, TheCarStandsOneUnitAboveTheSpawnPointWithItsRotation) {
    visit(5, 2);
    game::finishscript* l = level();
    Vec3 ground = spawnOnMap(5) + l->LevelObj->transform().position();
    Vec3 at = car()->transform().position();
    EXPECT_NEAR(at.x, ground.x, 1e-3);
    EXPECT_NEAR(at.z, ground.z, 1e-3);
    // Raised once, before the car is made; the first physics step has let it settle a little.
    EXPECT_NEAR(l->SpwnPoint->transform().position().y, ground.y + 1, 1e-4);
    EXPECT_NEAR(at.y, ground.y + 1, 0.01);
    Quat a = car()->transform().rotation(), b = l->SpwnPoint->transform().rotation();
    // A quaternion and its negative are the same rotation, so the size of the dot product is
    // compared with 1 and its sign is ignored.
    EXPECT_NEAR(std::abs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w), 1.0f, 1e-5);
    EXPECT_EQ(car()->get<vehicle::CarController>()->spec, 2);
    EXPECT_EQ(l->car, 2);
    EXPECT_FALSE(shown(l->FailedCanvas));
    EXPECT_TRUE(car()->activeInHierarchy());
    // The entries in Cars serve as models for the spawned car, which is an object of its own and
    // the only one of them to be active.
    for (auto& model : l->Cars) EXPECT_FALSE(model->activeSelf()) << "the models stay switched off";
    EXPECT_EQ(vehicle::PlayerVehicle::active(), car()->get<vehicle::PlayerVehicle>());
}

TEST_F(Start, ACarIndexWithNoModelSpawnsCarZeroWithOneLine) {
    struct Row {
        int32_t stored;
        int model; // the car spawned
        int lines;
    };
    // The valid indices are 0 to 4, so 4 and 5 test the upper edge and -1 the lower. The row with
    // 0 shows that car zero chosen on purpose writes no line.
    const Row rows[] = {{4, 4, 0}, {0, 0, 0}, {5, 0, 1}, {-1, 0, 1}, {12, 0, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.stored);
        // Each row needs a new game, since the lines are counted per row and the last car must not
        // carry over.
        freshGame();
        visit(5, r.stored);
        ASSERT_NE(car(), nullptr);
        EXPECT_EQ(car()->get<vehicle::CarController>()->spec, r.model);
        EXPECT_EQ(fallbackLines(), r.lines);
    }
}

// ---- checkpoint placement ----------------------------------------------------------------------------

TEST_F(Start, ASavedCheckpointPlacesTheCarOnItAndOnlyItGoesDark) {
    // Respawn 2 asks for a placement and CurrentIndex names the checkpoint. The start then writes
    // 4, so the same request is not acted on twice.
    visit(8, 0, {{"Respawn", 2}, {"CurrentIndex", 2}});
    game::finishscript* l = level();
    ASSERT_EQ(l->CheckPointAllinone.size(), 3u);
    EXPECT_EQ(store().getInt("Respawn"), 4);
    GameObject* placed = tagged("CheckPoint", "2");
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(l->CheckPointAllinone[2].get(), placed) << "the parent's children, in order";
    Vec3 at = car()->transform().position(), cp = placed->transform().position();
    EXPECT_NEAR(at.x, cp.x, 1e-3);
    EXPECT_NEAR(at.z, cp.z, 1e-3);
    // On a checkpoint the car stands at the checkpoint's own height, without the one unit added
    // over the spawn point.
    EXPECT_NEAR(at.y, cp.y, 0.01);
    // With its collider off, the checkpoint the car is standing on cannot be touched again
    // straight away.
    EXPECT_FALSE(placed->get<BoxCollider>()->enabled());
    auto dark = placed->getAllInChildren<MeshRenderer>();
    ASSERT_GE(dark.size(), 2u);
    EXPECT_FALSE(dark[0]->enabled());
    EXPECT_FALSE(dark[1]->enabled());
    for (const char* other : {"0", "1"}) {
        GameObject* g = tagged("CheckPoint", other);
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(g->get<BoxCollider>()->enabled()) << other;
        for (MeshRenderer* r : g->getAllInChildren<MeshRenderer>()) EXPECT_TRUE(r->enabled()) << other;
    }
    // An earlier checkpoint can be touched again.
    placeCarAt(*tagged("CheckPoint", "0"));
    // The touch is only noticed in a step. It saves index 0 and sets Respawn from 4 back to 2, so
    // the next start would place the car there.
    eng().step();
    EXPECT_TRUE(m_log.contains("col0"));
    EXPECT_EQ(store().getInt("CurrentIndex"), 0);
    EXPECT_EQ(store().getInt("Respawn"), 2);
}

TEST_F(Start, AStaleCheckpointLeavesTheCarOnTheSpawnPointWithOneLine) {
    // Saved index, level; the levels have 1 and 0 checkpoints.
    const std::pair<int32_t, int32_t> rows[] = {{9, 5}, {1, 5}, {-1, 5}, {0, 1}};
    for (auto [index, number] : rows) {
        SCOPED_TRACE(index);
        freshGame();
        // Level 5 has only checkpoint 0, so 9, 1 and -1 all miss, with 1 being the first index
        // past the end. On level 1 even index 0 has nothing to point at.
        visit(number, 0, {{"Respawn", 2}, {"CurrentIndex", index}});
        game::finishscript* l = level();
        Vec3 at = car()->transform().position(), spawn = l->SpwnPoint->transform().position();
        EXPECT_NEAR((at - spawn).length(), 0, 0.01);
        EXPECT_EQ(fallbackLines(), 1);
        EXPECT_EQ(store().getInt("Respawn"), 4) << "the saved checkpoint is used up all the same";
        // The list is filled by a placement, so an empty one shows that no checkpoint was
        // darkened.
        EXPECT_TRUE(l->meshrendrer.empty());
    }
}

TEST_F(Start, OtherRespawnCodesStartOnTheSpawnPointAndKeepTheirValue) {
    for (int32_t code : {0, 1, 4, 5}) {
        SCOPED_TRACE(code);
        freshGame();
        // Index 1 is a valid checkpoint on level 8, so it is the code alone that keeps the car on
        // the spawn point.
        visit(8, 0, {{"Respawn", code}, {"CurrentIndex", 1}});
        Vec3 at = car()->transform().position(), spawn = level()->SpwnPoint->transform().position();
        EXPECT_NEAR((at - spawn).length(), 0, 0.01);
        EXPECT_EQ(store().getInt("Respawn"), code);
        for (GameObject* g : eng().findAllWithTag("CheckPoint")) EXPECT_TRUE(g->get<BoxCollider>()->enabled());
    }
}

TEST_F(Start, TheBannersAreSetAndTheFailScreenHidden) {
    visit(5, 0, {}, {}, kAdsReady);
    // The expected values are optionals because an empty one equals neither true nor false: a
    // banner that was never set does not pass as hidden.
    EXPECT_EQ(banner(sdk::AdPosition::Top), std::optional<bool>(true));
    EXPECT_EQ(banner(sdk::AdPosition::Bottom), std::optional<bool>(false));
    EXPECT_EQ(banner(sdk::AdPosition::TopLeft), std::optional<bool>(false));
    EXPECT_EQ(banner(sdk::AdPosition::BottomLeft, sdk::AdSize::MediumRectangle), std::optional<bool>(false));
    // One name begins with the other, so the whole lines with their tails are looked up to keep
    // the two apart.
    EXPECT_LT(m_log.indexOf("ShowHideBannerTopLeft" + std::string(27, '@')),
              m_log.indexOf("ShowHideBannerTop" + std::string(36, '*')))
        << "the top banner last";
}

// ---- pause and settings ---------------------------------------------------------------------------

class Controls : public Start {};

TEST_F(Controls, PauseFreezesPhysicsTimedStepsAndFuelUntilResume) {
    visit(5, 0, {}, {}, kAdsReady);
    game::finishscript* l = level();
    PhysicsSystem* physics = PhysicsSystem::of(eng());
    // Full throttle for 20 frames sets the car moving first, so the pause has motion to freeze.
    // The override is then cleared to hand the input back.
    input(eng()).driveOverride = DriveCommand{1, 0, 0};
    eng().stepFrames(20);
    input(eng()).driveOverride.reset();
    placeCarAt(*tagged("CheckPoint", "0"));
    eng().step();
    ASSERT_TRUE(shown(l->CheckPointSaved));
    eng().stepFrames(10);
    // Sounds may have played before this point, so clicks are counted from here on and not from
    // zero.
    const int clicks = l->AudioSrce->playCount();
    m_log.clear();
    ASSERT_TRUE(EventSystem::pressKey(eng(), "escape")) << "escape is the pause button's key";
    EXPECT_TRUE(shown(l->PauseCanvas));
    EXPECT_FALSE(shown(l->MainCanvas));
    EXPECT_EQ(eng().timeScale(), 0.0f);
    EXPECT_EQ(l->AudioSrce->playCount(), clicks + 1);
    EXPECT_EQ(l->AudioSrce->clip, l->UiSound);
    EXPECT_EQ(banner(sdk::AdPosition::Top), std::optional<bool>(true));
    EXPECT_EQ(banner(sdk::AdPosition::BottomLeft, sdk::AdSize::MediumRectangle), std::optional<bool>(true));
    EXPECT_TRUE(m_log.contains("Interstitial_Video_Mobile called"));

    // Taken after the pause has begun. Position and fuel are then compared exactly, since without
    // a physics step not even rounding may change them.
    const int64_t steps = physics->stepCount();
    const Vec3 at = car()->transform().position();
    const float gauge = fuel();
    eng().stepFrames(300);
    EXPECT_EQ(physics->stepCount(), steps);
    EXPECT_EQ(car()->transform().position(), at);
    EXPECT_EQ(fuel(), gauge) << "a pause costs no fuel";
    EXPECT_TRUE(shown(l->CheckPointSaved)) << "its 1 s waits while time stands still";

    ASSERT_TRUE(press("PauseCanvas/Card/Resume"));
    EXPECT_EQ(eng().timeScale(), 1.0f);
    EXPECT_TRUE(shown(l->MainCanvas));
    EXPECT_FALSE(shown(l->PauseCanvas));
    EXPECT_EQ(banner(sdk::AdPosition::Top), std::optional<bool>(true));
    EXPECT_EQ(banner(sdk::AdPosition::BottomLeft, sdk::AdSize::MediumRectangle), std::optional<bool>(false));
    // Shown 10 frames before the pause: 50 more frames of game time to go.
    eng().stepFrames(49);
    // At 60 frames a second the panel's 1 s is 60 frames: 10 before the pause and 49 now make 59,
    // and the next one hides it. The 300 paused frames count for nothing.
    EXPECT_TRUE(shown(l->CheckPointSaved));
    eng().stepFrames(1);
    EXPECT_FALSE(shown(l->CheckPointSaved)) << "1 s of game time after it was shown";
    EXPECT_GT(physics->stepCount(), steps);
    EXPECT_LT(fuel(), gauge);
}

TEST_F(Controls, SettingsStopTimeWithoutAClickAndClosingHidesBothBanners) {
    visit(5, 0, {}, {}, kAdsReady);
    game::finishscript* l = level();
    const int clicks = l->AudioSrce->playCount();
    m_log.clear();
    ASSERT_TRUE(press("SettingsButton"));
    EXPECT_TRUE(shown(l->SettingPanel));
    EXPECT_EQ(eng().timeScale(), 0.0f);
    // Opening the settings adds no click and closing them adds one, unlike the pause button, which
    // clicks as it opens.
    EXPECT_EQ(l->AudioSrce->playCount(), clicks);
    EXPECT_TRUE(m_log.contains("ShowMobileInterstitial called"));
    const float gauge = fuel();
    eng().stepFrames(100);
    EXPECT_EQ(fuel(), gauge);
    ASSERT_TRUE(press("SettingPanel/Card/Close"));
    EXPECT_FALSE(shown(l->SettingPanel));
    EXPECT_EQ(eng().timeScale(), 1.0f);
    EXPECT_EQ(l->AudioSrce->playCount(), clicks + 1);
    // Closing the settings hides the top banner too, whereas resuming from a pause leaves it
    // showing.
    EXPECT_EQ(banner(sdk::AdPosition::Top), std::optional<bool>(false));
    EXPECT_EQ(banner(sdk::AdPosition::BottomLeft, sdk::AdSize::MediumRectangle), std::optional<bool>(false));
    eng().step();
    // A single frame is enough for the gauge to fall, so the drain starts again as soon as the
    // panel closes.
    EXPECT_LT(fuel(), gauge);
}

TEST_F(Controls, EscapeOverTheSettingsPanelLeavesThePauseButtonUnderItAlone) {
    visit(5, 0, {}, {}, kAdsReady);
    game::finishscript* l = level();
    ASSERT_TRUE(press("SettingsButton"));
    ASSERT_TRUE(shown(l->SettingPanel));
    ASSERT_TRUE(shown(l->MainCanvas)) << "the pause button is still drawn, under the panel";
    // Nothing drives on behind the panel, and no fuel goes.
    const Vec3 at = car()->transform().position();
    const float gauge = fuel();
    // Full throttle is forced for the 60 frames, so a standing car proves that time is stopped and
    // not merely that nobody is driving.
    input(eng()).driveOverride = DriveCommand{1, 0, 0};
    eng().stepFrames(60);
    // Cleared before the panel closes, or the car would drive off in the later steps.
    input(eng()).driveOverride.reset();
    EXPECT_EQ(car()->transform().position(), at);
    EXPECT_EQ(fuel(), gauge);
    EXPECT_EQ(eng().timeScale(), 0.0f) << "time stands still while the settings are open";
    m_log.clear();
    // Escape is the panel's own close button: it closes the panel, as any dialog, and the pause
    // button under it never sees the key.
    EXPECT_TRUE(EventSystem::pressKey(eng(), "escape"));
    EXPECT_FALSE(shown(l->SettingPanel));
    EXPECT_FALSE(shown(l->PauseCanvas));
    EXPECT_EQ(eng().timeScale(), 1.0f);
    // The log was emptied after the panel opened, so this line could only come from a pause run by
    // the key.
    EXPECT_FALSE(m_log.contains("Interstitial_Video_Mobile called")) << "no pause was run";
    EXPECT_EQ(banner(sdk::AdPosition::Top), std::optional<bool>(false)) << "closed as its button closes it";
    // Closed, the panel gives the keys back.
    EXPECT_TRUE(EventSystem::pressKey(eng(), "escape"));
    EXPECT_TRUE(shown(l->PauseCanvas));
    // The same key does three things in turn, depending on what is on top: it closes the settings,
    // opens the pause screen and resumes from it.
    EXPECT_TRUE(EventSystem::pressKey(eng(), "escape")) << "the pause screen's own escape resumes";
    EXPECT_FALSE(shown(l->PauseCanvas));
    EXPECT_EQ(eng().timeScale(), 1.0f);
}

// ---- camera ------------------------------------------------------------------------------------------

TEST_F(Controls, TheCameraButtonCyclesFourViewsAndComesBackToTheFirst) {
    visit(5);
    game::finishscript* l = level();
    auto* cam = l->chase_camera.get();
    ASSERT_NE(cam, nullptr);
    // The view the scene starts with is none of the four.
    const struct {
        float distance, height, pitch;
        int counter;
    } presses[] = {{10, 2, 5, 1}, {0, 12, 90, 2}, {6, 1, 0, 3}, {15, 15, 45, 0}, {10, 2, 5, 1}};
    // If the scene began on the first of the four views, the first press would prove nothing.
    EXPECT_FALSE(cam->distance == 10 && cam->height == 2 && cam->pitchAngle == 5);
    const int clicks = l->AudioSrce->playCount();
    int n = 0;
    for (auto& p : presses) {
        // The first press through the button, the rest by its key.
        ASSERT_TRUE(n == 0 ? press("CameraButton") : EventSystem::pressKey(eng(), "c"));
        ++n;
        EXPECT_EQ(cam->distance, p.distance) << "press " << n;
        EXPECT_EQ(cam->height, p.height) << "press " << n;
        EXPECT_EQ(cam->pitchAngle, p.pitch) << "press " << n;
        // The counter names the view the next press will take: it goes 1, 2, 3, wraps to 0 on the
        // fourth press, and the fifth repeats the first row.
        EXPECT_EQ(l->CameraCounter, p.counter) << "press " << n;
        // A frame passes between presses, so each is handled on its own.
        eng().step();
    }
    EXPECT_EQ(l->AudioSrce->playCount(), clicks + 5);
}

// ---- audio and schemes -------------------------------------------------------------------------------

TEST_F(Controls, TheAudioSettingsApplyAtStartAndFollowTheToggles) {
    struct Row {
        std::optional<int32_t> sound; // stored before the start; nullopt: missing
        int32_t storedAfter;
        float volume;
        bool onSprite;
    };
    // 2 stands for on and 3 for off. A missing key counts as on and is written back as 2.
    const Row rows[] = {{std::nullopt, 2, 1, true}, {2, 2, 1, true}, {3, 3, 0, false}};
    for (const Row& r : rows) {
        freshGame();
        StoreValues extra;
        if (r.sound) extra["Sound"] = *r.sound;
        extra["Music"] = *r.sound == 3 ? 3 : 2;
        visit(5, 0, extra, {}, kAdsReady);
        game::finishscript* l = level();
        EXPECT_EQ(store().getInt("Sound"), r.storedAfter);
        EXPECT_EQ(l->AudioSrce->volume, r.volume);
        EXPECT_EQ(l->SoundImage->sprite, r.onSprite ? l->OnSprite : l->OffSprite);
        // The music plays from a source of its own, apart from the level's AudioSrce, so its
        // volume is checked separately.
        AudioSource* music = game::AdsDemoScript::Instance()->musicSource();
        EXPECT_EQ(music->volume, r.volume);
        EXPECT_EQ(l->MusicImage->sprite, r.onSprite ? l->OnSprite : l->OffSprite);
    }
    // Flipping the toggle (it starts on) writes off, then on again.
    ASSERT_TRUE(press("SettingsButton"));
    game::finishscript* l = level();
    ASSERT_TRUE(press("SettingPanel/Card/SoundRow/Toggle"));
    // The last row left 3 in the store, so this first flip writes the value that is already there.
    // The second one, back to 2 and volume 1, is the flip that shows a change.
    EXPECT_EQ(store().getInt("Sound"), 3);
    EXPECT_EQ(l->AudioSrce->volume, 0);
    EXPECT_EQ(l->SoundImage->sprite, l->OffSprite);
    ASSERT_TRUE(press("SettingPanel/Card/SoundRow/Toggle"));
    EXPECT_EQ(store().getInt("Sound"), 2);
    EXPECT_EQ(l->AudioSrce->volume, 1);
    EXPECT_EQ(l->SoundImage->sprite, l->OnSprite);
    ASSERT_TRUE(press("SettingPanel/Card/MusicRow/Toggle"));
    EXPECT_EQ(store().getInt("Music"), 3);
    EXPECT_EQ(game::AdsDemoScript::Instance()->musicSource()->volume, 0);
}

TEST_F(Controls, AnOtherStoredSoundValueChangesNothingAndIsKept) {
    visit(5, 0, {{"Sound", 0}});
    EXPECT_EQ(store().getInt("Sound"), 0);
    // Tells a 0 that was kept from a key that was removed.
    EXPECT_TRUE(store().hasKey("Sound"));
}

TEST_F(Controls, TheSchemeButtonsSetTheSchemeAndTheHighlightWithoutALogLine) {
    visit(5);
    game::finishscript* l = level();
    ASSERT_TRUE(press("SettingsButton"));
    struct Row {
        const char* button;
        vehicle::ControlScheme scheme;
        Sprite* tilt;
        Sprite* touch;
        Sprite* steer;
    };
    // Each row expects one yellow sprite and two plain ones, so a press must also undo the
    // highlight of the row before.
    const Row rows[] = {
        {"Tilt", vehicle::ControlScheme::Gyro, l->TiltYellowSprite, l->TouchORignal, l->SteerORignal},
        {"Touch", vehicle::ControlScheme::TouchScreen, l->TiltORignal, l->TouchYellowSprite, l->SteerORignal},
        {"Steer", vehicle::ControlScheme::SteeringWheel, l->TiltORignal, l->TouchORignal, l->SteerYellowSprite},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.button);
        const int clicks = l->AudioSrce->playCount();
        // The start writes a line for the scheme in use, so the log is emptied before checking
        // that the button writes none.
        m_log.clear();
        ASSERT_TRUE(press(std::string("SettingPanel/Card/") + r.button));
        EXPECT_EQ(vehicle::VehicleSettings::of(eng()).mobileInputType(), r.scheme);
        EXPECT_EQ(l->TiltButton->sprite, r.tilt);
        EXPECT_EQ(l->TouchButton->sprite, r.touch);
        EXPECT_EQ(l->SteerButton->sprite, r.steer);
        EXPECT_EQ(l->AudioSrce->playCount(), clicks + 1);
        EXPECT_EQ(m_log.countStartingWith("gyo"), 0);
        EXPECT_EQ(m_log.countStartingWith("touch"), 0);
        EXPECT_EQ(m_log.countStartingWith("wwheel"), 0);
    }
    // A name not in the table: only the click.
    const int clicks = l->AudioSrce->playCount();
    // Called directly, as no button carries this name. The scheme and highlight stay on the
    // steering wheel, where the last row left them.
    l->ChangeControls("Joystick");
    EXPECT_EQ(vehicle::VehicleSettings::of(eng()).mobileInputType(), vehicle::ControlScheme::SteeringWheel);
    EXPECT_EQ(l->SteerButton->sprite, l->SteerYellowSprite);
    EXPECT_EQ(l->AudioSrce->playCount(), clicks + 1);
}

TEST_F(Controls, TheStartHighlightsTheCurrentSchemeWithItsLine) {
    struct Row {
        vehicle::ControlScheme scheme;
        std::string line;
        // Only Gyro turns the tilt button yellow; the other three rows expect the plain icon.
        const char* tiltSprite; // the scene's sprite names: the joystick leaves the scene's own
    };
    const std::string stars(32, '*');
    const Row rows[] = {
        {vehicle::ControlScheme::Gyro, "gyo" + stars, "icon_yellow_tilt"},
        {vehicle::ControlScheme::SteeringWheel, "wwheel" + stars, "icon_tilt"},
        {vehicle::ControlScheme::TouchScreen, "touch" + stars, "icon_tilt"},
        {vehicle::ControlScheme::Joystick, "joyyyyy" + stars, "icon_tilt"},
    };
    for (const Row& r : rows) {
        freshGame();
        // Set between the new game and the visit, because the highlight and its line are made
        // while the level starts.
        vehicle::VehicleSettings::of(eng()).setMobileInputType(r.scheme);
        visit(5);
        EXPECT_EQ(m_log.count(r.line), 1) << r.line;
        // A button without a sprite compares as an empty name, so the row fails with a message
        // instead of reading through null.
        EXPECT_EQ((level()->TiltButton->sprite ? level()->TiltButton->sprite->name : std::string()), r.tiltSprite);
    }
}

} // namespace
