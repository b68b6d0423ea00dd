#include "Recorder.h"
#include "tests/support/SceneFixture.h"

#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"

using namespace kb;
using namespace kb::test;

namespace {

class SceneTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        registerRecorder();
        registerUiTypes();
        writeScene("A", R"({"objects": [
            {"name": "keeper", "id": "k", "components": [{"type": "Recorder", "fields": {"label": "A.k", "other": "#w/Child"}}],
             "children": [{"name": "x"}]},
            {"name": "wired", "id": "w", "tag": "Spawn_Point", "position": [1, 2, 3],
             "children": [{"name": "Child"}]}]})");
        writeScene("B", R"({"objects": [{"name": "b", "components": [{"type": "Recorder", "fields": {"label": "B.b"}}]}]})");
    }
};

TEST_F(SceneTest, LoadWiresFieldsByNameAndResolvesReferences) {
    ASSERT_TRUE(eng().loadSceneNow("A"));
    EXPECT_EQ(eng().activeSceneName(), "A");
    auto* r = eng().findObjectOfType<Recorder>();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->label, "A.k");
    ASSERT_TRUE(r->other);
    EXPECT_EQ(r->other->name(), "Child");
    EXPECT_EQ(r->other->parent()->name(), "wired");
    EXPECT_EQ(eng().findWithTag("Spawn_Point")->transform().position(), (Vec3{1, 2, 3}));
    EXPECT_TRUE(m_log.contains("A.k.awake"));
}

TEST_F(SceneTest, PlainLoadReplacesTheSceneAtTheEndOfTheFrame) {
    ASSERT_TRUE(eng().loadSceneNow("A"));
    eng().step();
    struct Loader : Component {
        void update() override { loadScene("B"); kb::log("asked"); }
        static void describe(ClassBuilder<Loader>&) {}
    };
    registerClass<Loader>("Loader");
    eng().createObject("l")->add<Loader>();
    m_log.clear();
    eng().step();
    auto lines = m_log.lines();
    int asked = m_log.indexOf("asked"), destroyed = m_log.indexOf("A.k.destroy"), awoken = m_log.indexOf("B.b.awake");
    EXPECT_LT(asked, destroyed);
    EXPECT_LT(destroyed, awoken);
    EXPECT_EQ(eng().activeSceneName(), "B");
}

TEST_F(SceneTest, AsyncLoadNeverCompletesInTheFrameThatAsked) {
    ASSERT_TRUE(eng().loadSceneNow("A"));
    eng().step();
    eng().loadSceneAsync("B");
    EXPECT_EQ(eng().activeSceneName(), "A");
    // The asking "frame" here is the one that has just ended; the next frame is the first that may finish it.
    struct AsyncAsker : Component {
        bool asked = false;
        void update() override {
            if (!asked) { loadSceneAsync("A"); asked = true; }
        }
        static void describe(ClassBuilder<AsyncAsker>&) {}
    };
    eng().step();
    EXPECT_EQ(eng().activeSceneName(), "B");
    registerClass<AsyncAsker>("AsyncAsker");
    eng().createObject("asker")->add<AsyncAsker>();
    eng().step(); // asks in update
    EXPECT_EQ(eng().activeSceneName(), "B") << "asked this frame: not yet";
    eng().step();
    EXPECT_EQ(eng().activeSceneName(), "A");
}

TEST_F(SceneTest, PersistentObjectsSurviveLoads) {
    ASSERT_TRUE(eng().loadSceneNow("A"));
    GameObject* k = eng().find("keeper");
    eng().dontDestroyOnLoad(k->child(0)); // marking a child keeps its whole root
    Ref<GameObject> ref(k);
    ASSERT_TRUE(eng().loadSceneNow("B"));
    EXPECT_TRUE(ref);
    EXPECT_FALSE(m_log.contains("A.k.destroy"));
    EXPECT_EQ(eng().find("wired"), nullptr);
    EXPECT_NE(eng().find("b"), nullptr);
}

TEST_F(SceneTest, UnknownSceneLogsAndLoadsNothing) {
    ASSERT_TRUE(eng().loadSceneNow("A"));
    eng().loadScene("Nowhere");
    eng().loadSceneAsync("../A");
    eng().stepFrames(3);
    EXPECT_EQ(eng().activeSceneName(), "A");
    EXPECT_EQ(m_log.countStartingWith("error: Scene 'Nowhere' couldn't be loaded"), 1);
    EXPECT_EQ(m_log.countStartingWith("error: Scene '../A' couldn't be loaded"), 1);
}

struct BadCase {
    const char* what;
    const char* objects;
    const char* expected; // a part of the error line
};

TEST_F(SceneTest, BrokenScenesFailWithTheFileAndFieldPath) {
    const BadCase cases[] = {
        {"unknown type", R"([{"name": "o", "components": [{"type": "Nope"}]}])", "scenes/Bad.json: objects[0](o).components[0]: unknown component type 'Nope'"},
        {"unknown field", R"([{"name": "o", "components": [{"type": "Recorder", "fields": {"labell": "x"}}]}])", "objects[0](o).components[0](Recorder).fields.labell: unknown field 'labell' of Recorder"},
        {"bad reference", R"([{"name": "o", "components": [{"type": "Recorder", "fields": {"other": "#missing"}}]}])", "fields.other: no object '#missing'"},
        {"wrong value type", R"([{"name": "o", "components": [{"type": "Recorder", "fields": {"hits": "seven"}}]}])", "fields.hits: expected an integer"},
        {"component missing on target", R"([{"name": "o", "id": "o", "components": [{"type": "Recorder", "fields": {"peer": "#p"}}]}, {"name": "p", "id": "p"}])", "object '#p' has no component"},
        {"duplicate id", R"([{"name": "o", "id": "x"}, {"name": "p", "id": "x"}])", "id 'x' is used twice"},
        {"button to unknown method", R"([{"name": "o", "id": "o", "components": [{"type": "Recorder"}, {"type": "Button", "fields": {"onClick": [{"target": "#o", "method": "pong"}]}}]}])", "no component on 'o' has a method 'pong'"},
        {"nested child error", R"([{"name": "o", "children": [{"name": "c", "position": [1, 2]}]}])", "objects[0](o).children[0](c): position: expected [x, y, z]"},
    };
    ASSERT_TRUE(eng().loadSceneNow("A"));
    for (const auto& c : cases) {
        writeScene("Bad", std::string(R"({"objects": )") + c.objects + "}");
        m_log.clear();
        EXPECT_FALSE(eng().loadSceneNow("Bad")) << c.what;
        bool found = false;
        for (auto& l : m_log.lines())
            if (l.rfind("error: ", 0) == 0 && l.find(c.expected) != std::string::npos) found = true;
        EXPECT_TRUE(found) << c.what << ": no error line containing: " << c.expected;
        EXPECT_EQ(eng().activeSceneName(), "A") << c.what << ": the old scene stays";
        EXPECT_NE(eng().find("keeper"), nullptr) << c.what;
        EXPECT_FALSE(m_log.contains("A.k.destroy")) << c.what;
    }
    writeScene("Bad", "{ not json");
    EXPECT_FALSE(eng().loadSceneNow("Bad"));
    EXPECT_EQ(m_log.countStartingWith("error: ") > 0, true);
}

TEST_F(SceneTest, IncludesGetTheirOwnIdScope) {
    m_content.write("prefabs/car.json", R"({"object": {"name": "car", "id": "body", "components": [
        {"type": "Recorder", "fields": {"other": "#body/wheel"}}], "children": [{"name": "wheel"}]}})");
    writeScene("C", R"({"objects": [
        {"include": "prefabs/car.json", "name": "car0", "id": "c0", "position": [0, 0, 5]},
        {"include": "prefabs/car.json", "name": "car1", "id": "c1"},
        {"name": "garage", "components": [{"type": "Recorder", "fields": {"label": "g", "list": ["#c0", "#c1/wheel"]}}]}]})");
    ASSERT_TRUE(eng().loadSceneNow("C"));
    GameObject* c0 = eng().find("car0");
    GameObject* c1 = eng().find("car1");
    ASSERT_TRUE(c0 && c1);
    EXPECT_EQ(c0->get<Recorder>()->other.get(), c0->child(0));
    EXPECT_EQ(c1->get<Recorder>()->other.get(), c1->child(0));
    EXPECT_EQ(c0->transform().position(), (Vec3{0, 0, 5}));
    auto* g = eng().find("garage")->get<Recorder>();
    EXPECT_EQ(g->list[0].get(), c0);
    EXPECT_EQ(g->list[1].get(), c1->child(0));
}

TEST_F(SceneTest, AClickSelectsTheButtonThenRunsItsCallsWithTheirArgument) {
    writeScene("U", R"({"objects": [
        {"name": "ctrl", "id": "ctrl", "components": [{"type": "Recorder", "fields": {"label": "u"}}]},
        {"name": "7", "components": [{"type": "Button", "fields": {"onClick": [
            {"target": "#ctrl", "method": "say", "arg": "tilt"}, {"target": "#ctrl", "method": "ping"}]}}]},
        {"name": "locked", "components": [{"type": "Button", "fields": {"interactable": false, "onClick": [{"target": "#ctrl", "method": "ping"}]}}]}]})");
    ASSERT_TRUE(eng().loadSceneNow("U"));
    struct Reader : Component {
        void say(std::string) {}
        static void describe(ClassBuilder<Reader>&) {}
    };
    EXPECT_TRUE(EventSystem::click(*eng().find("7")));
    EXPECT_EQ(EventSystem::currentSelected(eng()), eng().find("7"));
    EXPECT_TRUE(m_log.contains("u.say tilt"));
    EXPECT_EQ(eng().find("ctrl")->get<Recorder>()->hits, 1);
    EXPECT_FALSE(EventSystem::click(*eng().find("locked")));
    EXPECT_EQ(EventSystem::currentSelected(eng()), eng().find("7")) << "a locked button does not take the selection";
    EXPECT_EQ(eng().find("ctrl")->get<Recorder>()->hits, 1);
}

} // namespace
