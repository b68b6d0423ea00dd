#pragma once
// A headless game over the repository's real content: every component class the menu, the garage
// and the level grid need, the SDK stand-ins installed with a simulated ad network the test can
// script, a memory store, and helpers that press buttons through EventSystem::click exactly as a
// player's press would. Shared by the menu and selection test executables.
#include "tests/support/SceneFixture.h"

#include "engine/audio/AudioSource.h"
#include "engine/platform/Url.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"
#include "game/ads/AdsDemoScript.h"
#include "game/menu/MenuTypes.h"
#include "game/selection/SelectionTypes.h"
#include "game/services/ServicesTypes.h"
#include "game/state/GameState.h"
#include "sdk/AndroidBridge.h"
#include "sdk/SdkRuntime.h"
#include "sdk/SimulatedAdNetwork.h"
#include "vehicle/ControlScheme.h"

#include <map>
#include <memory>
#include <string>

namespace kb::test {

using StoreValues = std::map<std::string, int32_t, std::less<>>;

class JourneyFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The menus' classes and no level's: a gameplay scene fails to build here.
        registerUiTypes();
        registerAudioTypes();
        registerRenderTypes();
        game::registerAdsTypes();
        game::registerServicesTypes();
        game::registerMenuTypes();
        game::registerSelectionTypes();
        m_log.clear(); // a test that starts over (a table of runs) reads only its own run

        EngineConfig cfg;
        cfg.contentDir = KB_TEST_CONTENT_DIR;
        m_engine = std::make_unique<Engine>(cfg);
        sdk::SdkConfig sc = sdk::SdkConfig::forTests(m_data.path());
        // Someone looks at every full-screen ad, so the splash's interstitial closes by itself.
        sc.simulatedViewer = true;
        m_sdk = &sdk::installSdk(*m_engine, sc);
    }
    void TearDown() override { m_engine.reset(); }

    Engine& eng() { return *m_engine; }
    PrefStore& store() { return m_engine->prefs(); }
    sdk::SimulatedAdNetwork& network() { return m_sdk->ads(); }
    const std::string& scene() const { return m_engine->activeSceneName(); }

    // The splash as a player's start finds it; its ad manager starts in the first frame.
    void bootSplash() {
        ASSERT_TRUE(eng().loadSceneNow(std::string(state::kSplash)));
        eng().step();
    }
    // The splash until the ad manager has created its banner slots (1 s after it starts); the
    // splash's own timers have not fired yet.
    void bootAdManager() {
        bootSplash();
        eng().stepFrames(70);
    }
    // Then `name` loaded straight away, as an in-app message does; the ad manager persists.
    void bootInto(const std::string& name) {
        bootAdManager();
        ASSERT_TRUE(eng().loadSceneNow(name));
        eng().step();
    }
    // Steps frames until `name` is the active scene; false after `maxFrames`.
    bool stepUntilScene(std::string_view name, int maxFrames = 600) {
        for (int i = 0; i < maxFrames && scene() != name; ++i) eng().step();
        return scene() == name;
    }
    template <class Pred> bool stepUntil(Pred pred, int maxFrames = 900) {
        for (int i = 0; i < maxFrames && !pred(); ++i) eng().step();
        return pred();
    }

    GameObject* object(std::string_view path) {
        GameObject* g = eng().find(path);
        EXPECT_NE(g, nullptr) << "no active object " << path << " in " << scene();
        return g;
    }
    // Presses the button (or flips the toggle) at `path` the way a player's press goes.
    bool press(std::string_view path) {
        GameObject* g = object(path);
        return g && EventSystem::click(*g);
    }
    template <class T> T* component(std::string_view path) {
        GameObject* g = object(path);
        T* c = g ? g->get<T>() : nullptr;
        EXPECT_NE(c, nullptr) << path << " has no such component";
        return c;
    }
    template <class T> T* controller() {
        T* c = eng().findObjectOfType<T>();
        EXPECT_NE(c, nullptr) << "no controller in " << scene();
        return c;
    }
    std::string text(std::string_view path) {
        Text* t = component<Text>(path);
        return t ? t->text : std::string();
    }
    static std::string spriteName(const Image* image) {
        return image && image->sprite ? image->sprite->name : std::string("(none)");
    }
    AudioSource* music() {
        game::AdsDemoScript* ads = game::AdsDemoScript::Instance();
        return ads ? ads->musicSource() : nullptr;
    }
    int toastCount(const std::string& text) const {
        int n = 0;
        for (auto& t : sdk::AndroidBridge::toasts()) n += t.text == text;
        return n;
    }
    static std::string hideLine(const std::string& prefix) { return prefix + std::string(27, '@'); }

    ScratchDir m_data;
    LogCapture m_log;
    std::unique_ptr<Engine> m_engine;
    sdk::SdkRuntime* m_sdk = nullptr;
};

} // namespace kb::test
