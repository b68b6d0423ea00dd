// What the gameplay scene files hold, checked against the level-to-scene table and the controller's
// needs: each scene's level list, the car models, the screens and their buttons, the camera.
#include "LevelFixture.h"

#include "game/level/LoadRestart.h"
#include "game/level/LoadingTime.h"
#include "game/level/maps/LevelParser.h"
#include "game/menu/small/NextButton.h"
#include "engine/render/Camera.h"
#include "engine/render/SceneLook.h"

using namespace kb;
using namespace kb::test;

namespace {

// The parameter is an index into state::gameplayScenes(), so the TEST_P bodies below each run once
// per scene. They read the controller's references as the scene file left them, with no level
// begun.
class SceneContent : public LevelFixture, public ::testing::WithParamInterface<int> {
protected:
    std::string sceneName() const { return state::gameplayScenes()[GetParam()]; }
    // Loaded, not started: everything as the file gives it.
    game::finishscript* loadOnly() {
        // A fatal ASSERT can't be used in a function that returns a value, so a failed load is
        // only recorded here; callers must check the returned pointer before using it.
        EXPECT_TRUE(eng().loadSceneNow(sceneName()));
        return eng().findObjectOfType<game::finishscript>();
    }
    static GameObject* childNamed(const GameObject& g, std::string_view name) { return g.findChild(name); }
};

TEST_P(SceneContent, EveryHostedLevelSitsAtItsPositionAndNoOtherOne) {
    game::finishscript* l = loadOnly();
    ASSERT_NE(l, nullptr);
    int highest = 0;
    // The numbers rise, so the last match wins and highest ends as the scene's largest level
    // number, or 0 when no level maps to it.
    for (int n = 1; n <= state::kLastLevel; ++n)
        if (state::SceneForLevel(n) == sceneName()) highest = n;
    // The list is indexed by level number less one and reaches exactly to the scene's highest
    // level: with 15 as the highest it has 15 entries, level 15 at index 14. This is fatal because
    // the loop below indexes by it.
    ASSERT_EQ(static_cast<int>(l->AllLevels.size()), highest);
    int hosted = 0;
    for (int n = 1; n <= highest; ++n) {
        GameObject* at = l->AllLevels[static_cast<size_t>(n - 1)].get();
        if (state::SceneForLevel(n) == sceneName()) {
            ++hosted;
            ASSERT_NE(at, nullptr) << "level " << n;
            EXPECT_EQ(at->name(), "Level " + std::to_string(n));
            EXPECT_FALSE(at->activeSelf()) << "every level object starts switched off";
        } else {
            EXPECT_EQ(at, nullptr) << "position " << n - 1 << " belongs to another scene";
        }
    }
    // Without this, a scene that no level maps to would pass with an empty list, since highest
    // would be 0 and the loop would not run.
    EXPECT_GT(hosted, 0);
    // One rate for the scene: the lowest of its levels', so none runs on less fuel than its map asks.
    float lowest = 1;
    for (int n = 1; n <= highest; ++n) {
        if (state::SceneForLevel(n) != sceneName()) continue;
        char file[32];
        // Numbers are padded to two digits, so level 7 reads levels/level07.txt.
        std::snprintf(file, sizeof file, "levels/level%02d.txt", n);
        auto parsed = game::LevelParser::parseFile(std::string(KB_TEST_CONTENT_DIR) + "/" + file, file);
        ASSERT_TRUE(parsed.ok()) << file;
        // Rates of 0.5 and 0.3 leave 0.3. The starting value of 1 is also a ceiling, so maps that
        // all asked for more would still give 1.
        lowest = std::min(lowest, parsed.map.fuelRate);
    }
    EXPECT_FLOAT_EQ(l->fuelDecreaseRate, lowest) << "regenerate the scenes with game/level/make_scenes.py";
}

TEST_P(SceneContent, TheFiveCarModelsAreSwitchedOffPlayerVehiclesWithTheirContactRules) {
    game::finishscript* l = loadOnly();
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->Cars.size(), static_cast<size_t>(state::kCarCount));
    for (int k = 0; k < state::kCarCount; ++k) {
        SCOPED_TRACE(k);
        GameObject* m = l->Cars[static_cast<size_t>(k)].get();
        ASSERT_NE(m, nullptr);
        EXPECT_FALSE(m->activeSelf());
        ASSERT_NE(m->get<vehicle::CarController>(), nullptr);
        // The position in Cars, the controller's spec and the mesh number checked below must all
        // be the same k, so reordering the list alone breaks this test.
        EXPECT_EQ(m->get<vehicle::CarController>()->spec, k);
        EXPECT_NE(m->get<vehicle::PlayerVehicle>(), nullptr);
        EXPECT_NE(m->get<Rigidbody>(), nullptr);
        ASSERT_NE(m->get<BoxCollider>(), nullptr);
        EXPECT_FALSE(m->get<BoxCollider>()->isTrigger);
        auto* rules = m->get<game::LoadRestart>();
        ASSERT_NE(rules, nullptr);
        ASSERT_TRUE(rules->EffectPArticle);
        // The effect has to hang under this very model; a reference to another car's effect would
        // be set and still be wrong.
        EXPECT_EQ(rules->EffectPArticle->parent(), m);
        ASSERT_NE(m->get<MeshRenderer>(), nullptr);
        EXPECT_EQ(m->get<MeshRenderer>()->mesh, "car" + std::to_string(k));
        for (const char* w : {"wheelFL", "wheelFR", "wheelRL", "wheelRR"}) {
            GameObject* wheel = childNamed(*m, w);
            ASSERT_NE(wheel, nullptr) << w;
            ASSERT_NE(wheel->get<MeshRenderer>(), nullptr) << w;
            EXPECT_EQ(wheel->get<MeshRenderer>()->mesh, "wheel");
        }
    }
}

TEST_P(SceneContent, TheScreensStartAsTheControllerExpectsAndTheirButtonsReachIt) {
    game::finishscript* l = loadOnly();
    ASSERT_NE(l, nullptr);
    EXPECT_TRUE(l->MainCanvas && l->MainCanvas->activeSelf());
    // Pointers let the loop visit the references in place. The set check comes first in the
    // condition, so an unset reference fails the expectation instead of being dereferenced.
    for (const Ref<GameObject>* hidden : {&l->ClearCanvas, &l->FailedBeforePanel, &l->FailedCanvas, &l->PauseCanvas,
                                          &l->SettingPanel, &l->CheckPointSaved, &l->LoadingImg})
        EXPECT_TRUE(*hidden && !(*hidden)->activeSelf());
    ASSERT_TRUE(l->FeulImgFill);
    EXPECT_TRUE(l->FeulImgFill->filled);
    EXPECT_EQ(l->FeulImgFill->fillAmount(), 1.0f);
    EXPECT_TRUE(l->CoinsText && l->AudioSrce && l->SoundToggle && l->MusicToggle && l->SoundImage && l->MusicImage);
    EXPECT_TRUE(l->TiltButton && l->TouchButton && l->SteerButton);
    EXPECT_TRUE(l->UiSound && l->LevelClear && l->LevelFail && l->CoinSOund && l->OnSprite && l->OffSprite);
    EXPECT_NE(l->gameObject().get<AudioSource>(), nullptr) << "the pick-up sound's source";
    ASSERT_TRUE(l->chase_camera);
    EXPECT_NE(l->chase_camera->gameObject().get<Camera>(), nullptr);

    // Button, hotkey (empty: none), method it calls on the controller.
    const struct {
        const char* path;
        const char* hotkey;
        const char* method;
    } buttons[] = {
        {"MainCanvas/PauseButton", "escape", "pause"},
        {"MainCanvas/CameraButton", "c", "CameraChangeButton"},
        {"MainCanvas/SettingsButton", "", "SettingOpen"},
        {"ClearCanvas/Card/NextLevel", "n", "nextlevel"},
        {"ClearCanvas/Card/Restart", "r", "Restart"},
        {"ClearCanvas/Card/MainMenu", "m", "GoToMainMenu"},
        {"FailedBeforePanel/Card/WatchVideo", "v", "ShowRewardedVideo"},
        {"FailedCanvas/Card/Restart", "r", "Restart"},
        {"FailedCanvas/Card/MainMenu", "m", "GoToMainMenu"},
        {"PauseCanvas/Card/Resume", "escape", "Resume"},
        {"PauseCanvas/Card/Restart", "r", "Restart"},
        {"PauseCanvas/Card/MainMenu", "m", "GoToMainMenu"},
        {"SettingPanel/Card/Close", "escape", "SettingClose"},
        {"SettingPanel/Card/Tilt", "", "ChangeControls"},
        {"SettingPanel/Card/Touch", "", "ChangeControls"},
        {"SettingPanel/Card/Steer", "", "ChangeControls"},
    };
    // The screens are siblings, so the paths in the table start from the parent of MainCanvas.
    GameObject* ui = l->MainCanvas->parent();
    ASSERT_NE(ui, nullptr);
    for (auto& b : buttons) {
        SCOPED_TRACE(b.path);
        GameObject* g = ui;
        std::string_view rest = b.path;
        // One name is taken off per turn: "ClearCanvas/Card/NextLevel" finds ClearCanvas, then
        // Card, then NextLevel. A missing child makes g null, which ends the walk and fails the
        // assertion under the traced path.
        while (g && !rest.empty()) {
            size_t slash = rest.find('/');
            g = g->findChild(rest.substr(0, slash));
            // On the last name slash is npos, and npos + 1 wraps to 0. Without this case rest
            // would never empty, and the walk would look for the button beneath itself and end on
            // null.
            rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        }
        ASSERT_NE(g, nullptr);
        auto* button = g->get<Button>();
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->hotkey, b.hotkey);
        // Exactly one call per button, so a press can't trigger a second action; it also makes the
        // index 0 below valid.
        ASSERT_EQ(button->onClick.size(), 1u);
        EXPECT_EQ(button->onClick[0].target.get(), &l->gameObject());
        EXPECT_EQ(button->onClick[0].method, b.method);
    }
    // The chain needs no null checks because the loop above has already found this path, or ended
    // the test.
    GameObject* next = ui->findChild("ClearCanvas")->findChild("Card")->findChild("NextLevel");
    ASSERT_NE(next->get<game::NextButton>(), nullptr);
    EXPECT_EQ(next->get<game::NextButton>()->NExtbtn.get(), next);
    auto* timer = l->FailedBeforePanel->get<game::LoadingTime>();
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->Speed, 0.5f);
    EXPECT_TRUE(timer->LoadingText);
    // The scheme buttons pass the control names.
    std::vector<std::string> names;
    // All three buttons call ChangeControls, so the argument alone tells it which scheme was
    // pressed.
    for (const char* b : {"Tilt", "Touch", "Steer"})
        names.push_back(ui->findChild("SettingPanel")->findChild("Card")->findChild(b)->get<Button>()->onClick[0].arg);
    EXPECT_EQ(names, (std::vector<std::string>{"tilt", "Button Touch", "Steering"}));
}

// The light of a level: its SceneLook's sky, sun and lamps, as one text to compare.
std::string lightOf(const GameObject& level) {
    const GameObject* look = level.findChild("Look");
    const SceneLook* l = look ? look->get<SceneLook>() : nullptr;
    // Empty stands for a level with no Look child or no SceneLook on it; the scene test rejects
    // that value.
    if (!l) return "";
    char text[256];
    // Rounding sets how close counts as equal: colour parts of 0.5001 and 0.5004 both print as
    // 0.500. A new light setting must be added here to be compared at all.
    std::snprintf(text, sizeof text, "zenith %.3f %.3f %.3f horizon %.3f %.3f %.3f sun %.3f %.3f %.3f lamps %.2f snow %.2f wet %.2f",
                  l->zenith.r, l->zenith.g, l->zenith.b, l->horizon.r, l->horizon.g, l->horizon.b, l->sunColor.r, l->sunColor.g,
                  l->sunColor.b, l->lampGlow, l->snow, l->wetness);
    return text;
}

// The skyline a level stands in.
std::string skylineOf(const GameObject& level) {
    const GameObject* around = level.findChild("Surroundings");
    const GameObject* skyline = around ? around->findChild("Skyline") : nullptr;
    // Only the first child's mesh is read, as the mark of the whole skyline.
    const MeshRenderer* r = skyline && skyline->childCount() > 0 ? skyline->child(0)->get<MeshRenderer>() : nullptr;
    // The height is part of the text, so one mesh set at two heights counts as two skylines.
    return r ? r->mesh + " at " + std::to_string(skyline->transform().localPosition().y) : "";
}

// Each scene dresses all its levels alike, and no two scenes alike: a player tells them apart at a glance.
TEST_F(LevelFixture, EveryGameplaySceneHasALookOfItsOwn) {
    // Keyed by scene name and filled as the loop goes, which is why one test visits all ten scenes
    // instead of running once per scene.
    std::map<std::string, std::string> lights, skylines;
    for (int k = 0; k < 10; ++k) {
        const std::string scene = state::gameplayScenes()[k];
        SCOPED_TRACE(scene);
        ASSERT_TRUE(eng().loadSceneNow(scene));
        auto* l = eng().findObjectOfType<game::finishscript>();
        ASSERT_NE(l, nullptr);
        std::set<std::string> seen, around;
        for (const auto& level : l->AllLevels) {
            // Null entries are positions that belong to levels of other scenes.
            if (!level) continue;
            seen.insert(lightOf(*level));
            around.insert(skylineOf(*level));
        }
        // Equal texts collapse in the set, so a size of one means every level agrees. It must hold
        // before begin() is read below.
        ASSERT_EQ(seen.size(), 1u) << "all the scene's levels in one light";
        ASSERT_EQ(around.size(), 1u) << "all the scene's levels in one place";
        EXPECT_FALSE(seen.begin()->empty()) << "the scene's levels carry their light";
        // Each scene is compared with those visited before it, which covers every pair once. Its
        // own light is stored only afterwards, or it would be compared with itself.
        for (const auto& [other, light] : lights) EXPECT_NE(light, *seen.begin()) << "lit like " << other;
        lights[scene] = *seen.begin();
        skylines[scene] = *around.begin();
    }
    EXPECT_EQ(lights.size(), 10u);
    // Three of the later levels, told apart: the hairpins at dusk, the slalom marathon at noon, the last level at night.
    const std::string hairpins = *state::SceneForLevel(40), marathon = *state::SceneForLevel(55), last = *state::SceneForLevel(60);
    // Skylines, unlike lights, are not compared across all scenes; this pair is the one required
    // to differ.
    EXPECT_NE(skylines[hairpins], skylines[marathon]);
    EXPECT_NE(lights[hairpins], lights[last]);
    EXPECT_NE(lights[marathon], lights[last]);
}

// Range leaves out its upper end, giving indices 0 to 9; the names count from one, so index 0 is
// reported as Scene1 and index 9 as Scene10.
INSTANTIATE_TEST_SUITE_P(TenScenes, SceneContent, ::testing::Range(0, 10),
                         [](const ::testing::TestParamInfo<int>& p) { return "Scene" + std::to_string(p.param + 1); });

} // namespace
