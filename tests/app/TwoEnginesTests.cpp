// Two engines in one process own their state apart: each reads its scenes, text assets and
// generated objects from its own content folder, whichever was made last or has gone, and what one
// is given (input, selection, overlays, settings, SDK records) the other never sees.
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneFile.h"
#include "engine/platform/Download.h"
#include "engine/platform/Input.h"
#include "engine/platform/Url.h"
#include "engine/render/TouchControlsModel.h"
#include "engine/render/UiLayout.h"
#include "engine/render/UiOverlayStack.h"
#include "engine/ui/EventSystem.h"
#include "sdk/AndroidBridge.h"
#include "sdk/SdkConfig.h"
#include "sdk/SdkRuntime.h"
#include "tests/support/SceneFixture.h"
#include "vehicle/ControlScheme.h"
#include "vehicle/OnScreenControls.h"

#include <fstream>
#include <functional>
#include <memory>

namespace kb::test {
namespace {

// Reads a text asset wired by the scene, and one more the first time it updates.
class NoteReader : public Component {
public:
    TextAsset* note = nullptr;
    std::string late;
    void update() override {
        if (!late.empty()) return;
        TextAsset* t = engine().assets().text("late.txt");
        late = t ? std::string(t->bytes.begin(), t->bytes.end()) : "(none)";
    }
    static void describe(ClassBuilder<NoteReader>& c) { c.field("note", &NoteReader::note); }
};

// An overlay that draws nothing.
struct Blank : UiOverlay {
    void draw(UiPainter&, int, int, double) override {}
};

std::string text(const TextAsset* t) { return t ? std::string(t->bytes.begin(), t->bytes.end()) : "(none)"; }

class TwoEngines : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        registerClass<NoteReader>("NoteReader");
        // A generator that names its object after a file of the content folder it is handed.
        registerSceneGenerator("named-from-file", [](const nlohmann::json& args, const std::string& contentDir, std::string&) {
            std::ifstream in(contentDir + "/" + args.value("file", std::string()));
            std::string name;
            std::getline(in, name);
            return nlohmann::json{{"name", name}};
        });
    }
    void SetUp() override {
        for (auto* dir : {&x, &y}) {
            const std::string who = dir == &x ? "X" : "Y";
            dir->write("scenes/S.json", R"({"objects": [
                {"name": "Reader", "components": [{"type": "NoteReader", "fields": {"note": "note.txt"}}]},
                {"generate": "named-from-file", "args": {"file": "name.txt"}}]})");
            dir->write("note.txt", "note of " + who);
            dir->write("late.txt", "late note of " + who);
            dir->write("name.txt", "Made from " + who);
        }
    }
    static std::unique_ptr<Engine> engineOn(const ScratchDir& dir) {
        EngineConfig cfg;
        cfg.contentDir = dir.path();
        return std::make_unique<Engine>(cfg);
    }
    static NoteReader* reader(Engine& e) { return e.findObjectOfType<NoteReader>(); }

    ScratchDir x, y;
};

TEST_F(TwoEngines, SteppedInTurnEachReadsOnlyItsOwnContentFolder) {
    auto a = engineOn(x);
    auto b = engineOn(y); // made last: once, every engine's files came from here
    ASSERT_TRUE(a->loadSceneNow("S"));
    ASSERT_TRUE(b->loadSceneNow("S"));
    for (int i = 0; i < 3; ++i) {
        a->step();
        b->step();
    }
    EXPECT_EQ(text(reader(*a)->note), "note of X");
    EXPECT_EQ(text(reader(*b)->note), "note of Y");
    EXPECT_EQ(reader(*a)->late, "late note of X") << "read lazily, in a's own frame";
    EXPECT_EQ(reader(*b)->late, "late note of Y");
    EXPECT_NE(a->find("Made from X"), nullptr) << "the generator was handed a's folder";
    EXPECT_NE(b->find("Made from Y"), nullptr);
    EXPECT_EQ(a->find("Made from Y"), nullptr);

    // The other goes; this one still reads its own folder (once, the last folder set stayed).
    b.reset();
    x.write("later.txt", "later note of X");
    y.write("later.txt", "later note of Y");
    EXPECT_EQ(text(a->assets().text("later.txt")), "later note of X");
    ASSERT_TRUE(a->loadSceneNow("S"));
    a->step();
    EXPECT_NE(a->find("Made from X"), nullptr);
    EXPECT_EQ(a->config().contentDir, x.path());
}

// One row per piece of per-engine state: written through engine a, then looked at through b.
struct StateRow {
    const char* what;
    std::function<void(Engine& a)> write;
    std::function<bool(Engine& e)> changed; // true when e shows what was written
};

TEST_F(TwoEngines, WhatOneEngineIsGivenTheOtherNeverSees) {
    const StateRow rows[] = {
        {"the input state", [](Engine& a) { input(a).keysDown.insert("up"); }, [](Engine& e) { return input(e).key("up"); }},
        {"the drive override", [](Engine& a) { input(a).driveOverride = DriveCommand{1, 0, 0}; },
         [](Engine& e) { return input(e).driveOverride.has_value(); }},
        {"the UI pointer", [](Engine& a) { uiPointer(a).keyboardFocus = true; }, [](Engine& e) { return uiPointer(e).keyboardFocus; }},
        {"the selection", [](Engine& a) { EventSystem::setSelected(a, a.find("Reader")); },
         [](Engine& e) { return EventSystem::currentSelected(e) != nullptr; }},
        {"the overlays", [](Engine& a) { UiOverlayStack::of(a).add(std::make_shared<Blank>()); },
         [](Engine& e) { return !UiOverlayStack::of(e).overlays().empty(); }},
        {"the on-screen controls", [](Engine& a) { vehicle::onScreenControls(a).accelerate = true; },
         [](Engine& e) { return vehicle::onScreenControls(e).accelerate; }},
        {"the control scheme", [](Engine& a) { vehicle::VehicleSettings::of(a).setMobileInputType(vehicle::ControlScheme::Joystick); },
         [](Engine& e) { return vehicle::VehicleSettings::of(e).mobileInputType() == vehicle::ControlScheme::Joystick; }},
        {"the audio pause", [](Engine& a) { AudioListener::setPaused(a, true); }, [](Engine& e) { return AudioListener::paused(e); }},
        {"the opened addresses", [](Engine& a) { openURL(a, "https://example.com/"); },
         [](Engine& e) { return !openedURLs(e).empty(); }},
        {"the download options", [](Engine& a) { Download::defaults(a).offline = true; },
         [](Engine& e) { return Download::defaults(e).offline; }},
        {"the SDK installation", [](Engine& a) { sdk::installSdk(a, sdk::SdkConfig::forTests()); },
         [](Engine& e) { return sdk::SdkRuntime::of(e) != nullptr; }},
        {"the Android bridge's toasts",
         [](Engine& a) {
             a.makeCurrent();
             sdk::LongToast("only in a");
         },
         [](Engine& e) {
             e.makeCurrent();
             return !sdk::AndroidBridge::toasts().empty();
         }},
    };
    for (const StateRow& row : rows) {
        auto a = engineOn(x);
        auto b = engineOn(y);
        ASSERT_TRUE(a->loadSceneNow("S"));
        ASSERT_TRUE(b->loadSceneNow("S"));
        row.write(*a);
        a->step();
        b->step();
        EXPECT_TRUE(row.changed(*a)) << row.what << ": the engine it was given to has it";
        EXPECT_FALSE(row.changed(*b)) << row.what << ": the other engine does not";
    }
}

} // namespace
} // namespace kb::test
