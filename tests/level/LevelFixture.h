#pragma once
// A headless game over the repository's real content, for whole visits of the gameplay scenes: every
// component class those scenes (and the splash and main menu they lead to) use, physics, the SDK
// stand-ins with a simulated ad network the test scripts, a memory store, and helpers that press
// buttons through EventSystem::click as a player's press goes. A visit starts from the splash, so
// the persistent ad manager is there as in a real start.
#include "tests/support/SceneFixture.h"

#include "engine/audio/AudioSource.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Input.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/GameTypes.h"
#include "game/ads/AdsDemoScript.h"
#include "game/level/finishscript.h"
#include "game/state/GameState.h"
#include "sdk/AndroidBridge.h"
#include "sdk/SdkRuntime.h"
#include "sdk/SimulatedAdNetwork.h"
#include "vehicle/ChaseCamera.h"
#include "vehicle/ControlScheme.h"
#include "vehicle/Vehicle.h"

#include <cmath>
#include <map>
#include <optional>
#include <memory>
#include <string>

namespace kb::test {

using StoreValues = std::map<std::string, int32_t, std::less<>>;

class LevelFixture : public ::testing::Test {
protected:
    void SetUp() override {
        game::registerGameplayTypes();
        m_log.clear();

        EngineConfig cfg;
        cfg.contentDir = KB_TEST_CONTENT_DIR;
        m_engine = std::make_unique<Engine>(cfg);
        installPhysics(*m_engine);
        sdk::SdkConfig sc = sdk::SdkConfig::forTests(m_data.path());
        sc.adFill = fillMode();
        sc.simulatedViewer = true;
        // Well inside the second chance's countdown of 200 frames.
        sc.rewardedVideoSeconds = 1.0;
        sc.interstitialSeconds = 0.5;
        m_sdk = &sdk::installSdk(*m_engine, sc);
    }
    void TearDown() override { m_engine.reset(); }
    // A new game in the same test, for rows of a table that each need a fresh start.
    void freshGame() {
        TearDown();
        SetUp();
    }
    // How the simulated network fills; a test class may choose another.
    virtual sdk::FillMode fillMode() const { return sdk::FillMode::None; }

    Engine& eng() { return *m_engine; }
    PrefStore& store() { return m_engine->prefs(); }
    sdk::SimulatedAdNetwork& network() { return m_sdk->ads(); }
    const std::string& scene() const { return m_engine->activeSceneName(); }

    // The splash (its ad manager starts and persists; after `splashFrames` its banner slots exist),
    // then the scene hosting `level` (or `sceneName`) with the store as given, started: after this the
    // controller has run its start-up.
    void visit(int32_t level, int32_t car = 0, StoreValues extra = {}, std::string sceneName = {}, int splashFrames = 1) {
        ASSERT_TRUE(eng().loadSceneNow(std::string(state::kSplash)));
        eng().stepFrames(splashFrames);
        store().setInt(state::kLevel, level);
        store().setInt(state::kCar, car);
        for (auto& [k, v] : extra) store().setInt(k, v);
        if (sceneName.empty()) {
            auto name = state::SceneForLevel(level);
            ASSERT_TRUE(name.has_value()) << "no scene hosts level " << level;
            sceneName = *name;
        }
        ASSERT_TRUE(eng().loadSceneNow(sceneName));
        eng().step();
    }
    // Frames the splash runs before the ad manager has made its banner slots (it does so after 1 s).
    static constexpr int kAdsReady = 70;

    // Whether the banner slot at `where` of `size` is showing now; nullopt before the slots exist.
    std::optional<bool> banner(sdk::AdPosition where, sdk::AdSize size = sdk::AdSize::Banner) {
        std::optional<bool> visible;
        for (const auto& c : network().creations()) {
            if (c.format != sdk::AdFormat::Banner || c.position != where || !(c.size == size)) continue;
            auto info = network().ad(c.id);
            if (info && !info->destroyed) visible = info->visible;
        }
        return visible;
    }
    // Steps frames until `pred` holds; false after `maxFrames`.
    template <class Pred> bool stepUntil(Pred pred, int maxFrames = 900) {
        for (int i = 0; i < maxFrames && !pred(); ++i) eng().step();
        return pred();
    }
    bool stepUntilScene(std::string_view name, int maxFrames = 600) {
        return stepUntil([&] { return scene() == name; }, maxFrames);
    }

    game::finishscript* level() {
        auto* c = eng().findObjectOfType<game::finishscript>();
        EXPECT_NE(c, nullptr) << "no level controller in " << scene();
        return c;
    }
    GameObject* car() {
        game::finishscript* l = level();
        return l ? l->PlayerCar.get() : nullptr;
    }
    GameObject* object(std::string_view path) {
        GameObject* g = eng().find(path);
        EXPECT_NE(g, nullptr) << "no active object " << path << " in " << scene();
        return g;
    }
    bool press(std::string_view path) {
        GameObject* g = object(path);
        return g && EventSystem::click(*g);
    }
    static bool shown(const Ref<GameObject>& screen) { return screen && screen->activeInHierarchy(); }

    // The first active object with `tag` whose name is `name` (any name when empty).
    GameObject* tagged(std::string_view tag, std::string_view name = {}) {
        for (GameObject* g : eng().findAllWithTag(tag))
            if (name.empty() || g->name() == name) return g;
        ADD_FAILURE() << "no active object tagged " << tag << " named '" << name << "'";
        return nullptr;
    }
    // Puts the car on `target` (a test may place the car; the autopilot may not), standing still:
    // on its collider's middle when it has one.
    void placeCarAt(const GameObject& target, float lift = 0) {
        GameObject* c = car();
        ASSERT_NE(c, nullptr);
        Vec3 p = target.transform().position();
        if (auto* box = target.get<BoxCollider>()) {
            Vec3 m = box->worldCenter();
            p = {m.x, p.y, m.z};
        }
        c->transform().setPosition({p.x, p.y + lift, p.z});
        if (auto* rb = c->get<Rigidbody>()) {
            rb->setVelocity({});
            rb->setAngularVelocity({});
        }
    }
    // Puts the car in the bay, its front just across the parking spot's trigger, facing in.
    void parkCar() {
        GameObject* spot = tagged("Finish_Point");
        GameObject* c = car();
        ASSERT_NE(spot, nullptr);
        ASSERT_NE(c, nullptr);
        auto* trigger = spot->get<BoxCollider>();
        ASSERT_NE(trigger, nullptr);
        Vec3 centre = trigger->worldCenter();
        // The spot's object stands in the middle of the bay, the trigger near its closed end.
        Vec3 out = spot->transform().position() - centre;
        out.y = 0;
        out = out.normalized();
        float half = c->get<BoxCollider>()->worldHalfExtents().z;
        Vec3 at = centre + out * (half - 0.2f);
        c->transform().setPosition({at.x, spot->transform().position().y, at.z});
        c->transform().setRotation(Quat::euler(0, std::atan2(-out.x, -out.z) / kDegToRad, 0));
        if (auto* rb = c->get<Rigidbody>()) {
            rb->setVelocity({});
            rb->setAngularVelocity({});
        }
    }
    float fuel() {
        game::finishscript* l = level();
        return l && l->FeulImgFill ? l->FeulImgFill->fillAmount() : -1;
    }

    ScratchDir m_data;
    LogCapture m_log;
    std::unique_ptr<Engine> m_engine;
    sdk::SdkRuntime* m_sdk = nullptr;
};

} // namespace kb::test
