/*
 * Loads scenes from JSON written by the tests themselves and checks the objects, references and
 * log lines that result. Recorder components show when objects awake and go, and their reference
 * fields show what an id in the file was resolved to. The tests cover when a load takes effect,
 * what survives it, how broken descriptions are reported, and how included files are merged and
 * scoped. In the failure tests a good scene is loaded first, so that its survival can be checked.
 */
#include "Recorder.h"
#include "tests/support/SceneFixture.h"

#include "engine/core/SceneFile.h"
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
        // The scenes below use Button, which has to be registered before a file can name it.
        registerUiTypes();
        // The reference "#w/Child" names an object that comes later in the file, then a child of
        // it by name. It can only be resolved once the objects exist, so the order in the file
        // does not matter.
        writeScene("A", R"({"objects": [
            {"name": "keeper", "id": "k", "components": [{"type": "Recorder", "fields": {"label": "A.k", "other": "#w/Child"}}],
             "children": [{"name": "x"}]},
            {"name": "wired", "id": "w", "tag": "Spawn_Point", "position": [1, 2, 3],
             "children": [{"name": "Child"}]}]})");
        writeScene("B", R"({"objects": [{"name": "b", "components": [{"type": "Recorder", "fields": {"label": "B.b"}}]}]})");
    }
};

TEST_F(SceneTest, LoadWiresFieldsByNameAndResolvesReferences) {
    // This form of load is finished when it returns, so no step is needed before looking at the
    // result.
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
        // Asks from inside an update, while the old scene is still being stepped, which is why the
        // change has to wait for the end of the frame.
        void update() override { loadScene("B"); kb::log("asked"); }
        // Empty because there is nothing to expose by name, but registration still expects the
        // function.
        static void describe(ClassBuilder<Loader>&) {}
    };
    registerClass<Loader>("Loader");
    eng().createObject("l")->add<Loader>();
    m_log.clear();
    eng().step();
    auto lines = m_log.lines();
    int asked = m_log.indexOf("asked"), destroyed = m_log.indexOf("A.k.destroy"), awoken = m_log.indexOf("B.b.awake");
    EXPECT_LT(asked, destroyed);
    // The old objects are told to go before any of the new ones awake, so the two scenes do not
    // overlap.
    EXPECT_LT(destroyed, awoken);
    EXPECT_EQ(eng().activeSceneName(), "B");
}

TEST_F(SceneTest, AsyncLoadNeverCompletesInTheFrameThatAsked) {
    ASSERT_TRUE(eng().loadSceneNow("A"));
    eng().step();
    // Asked between two frames, so the step below is already a later frame and may finish the
    // load.
    eng().loadSceneAsync("B");
    EXPECT_EQ(eng().activeSceneName(), "A");
    // The asking "frame" here is the one that has just ended; the next frame is the first that may finish it.
    struct AsyncAsker : Component {
        // Keeps the component from asking again in each later frame.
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
    // Follows the object itself; finding something named "keeper" afterwards would not prove that
    // it is the same one.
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
    // A name with a path in it fails just as an unknown one does, also when asked for
    // asynchronously.
    eng().loadSceneAsync("../A");
    // Gives a load that had been queued in spite of the error time to show itself. The counts
    // below also show that a failed request is reported once and not tried again each frame.
    eng().stepFrames(3);
    EXPECT_EQ(eng().activeSceneName(), "A");
    EXPECT_EQ(m_log.countStartingWith("error: Scene 'Nowhere' couldn't be loaded"), 1);
    EXPECT_EQ(m_log.countStartingWith("error: Scene '../A' couldn't be loaded"), 1);
}

struct BadCase {
    const char* what;
    // The JSON text that becomes the value of "objects" in the scene file.
    const char* objects;
    const char* expected; // a part of the error line
};

TEST_F(SceneTest, BrokenScenesFailWithTheFileAndFieldPath) {
    // The path in an error gives the index at each level, followed by the object's name or
    // component's type in brackets once that is known: "objects[0](o).components[0](Recorder)". An
    // unknown type has no such bracket. In the case of the missing component the object "#p" does
    // exist, but the field wants a Recorder and it has none.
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
    // The scene that has to survive all the failures below; each case leaves it loaded for the
    // next.
    ASSERT_TRUE(eng().loadSceneNow("A"));
    for (const auto& c : cases) {
        writeScene("Bad", std::string(R"({"objects": )") + c.objects + "}");
        // The log is emptied for each case, so an error left by an earlier one cannot satisfy the
        // search.
        m_log.clear();
        EXPECT_FALSE(eng().loadSceneNow("Bad")) << c.what;
        bool found = false;
        // Calling rfind with position 0 tests whether the line begins with "error: ". The expected
        // text may then stand anywhere in it, so a case can give just the end of a path.
        for (auto& l : m_log.lines())
            if (l.rfind("error: ", 0) == 0 && l.find(c.expected) != std::string::npos) found = true;
        EXPECT_TRUE(found) << c.what << ": no error line containing: " << c.expected;
        EXPECT_EQ(eng().activeSceneName(), "A") << c.what << ": the old scene stays";
        EXPECT_NE(eng().find("keeper"), nullptr) << c.what;
        // No object of the old scene may even have been told to go: the fault has to be found
        // before the old scene is taken down.
        EXPECT_FALSE(m_log.contains("A.k.destroy")) << c.what;
    }
    // This text fails in the JSON parser itself, before there is any object path to report.
    writeScene("Bad", "{ not json");
    EXPECT_FALSE(eng().loadSceneNow("Bad"));
    EXPECT_EQ(m_log.countStartingWith("error: ") > 0, true);
}

// A value of the wrong type anywhere in a description (or one its field cannot hold) fails the load
// like any other broken scene: an error naming the file and the field path, and the old scene stays.
// None of these may throw out of the loader.
TEST_F(SceneTest, ValuesOfTheWrongTypeFailWithTheFileAndFieldPath) {
    // A good file, used where the fault lies in the entry that includes it. The next two are
    // faulty themselves.
    m_content.write("prefabs/p.json", R"({"object": {"name": "p"}})");
    m_content.write("prefabs/badname.json", R"({"object": {"name": {"first": "p"}}})");
    m_content.write("prefabs/number.json", R"({"object": 5})");
    // Includes itself without end, so it takes the loader's limit on nesting to turn this into an
    // error instead of endless recursion.
    m_content.write("prefabs/self.json", R"({"object": {"include": "prefabs/self.json"}})");
    // Looking up a missing key with at() throws, and the case below passes no such key. The
    // exception has to come out as an ordinary load error.
    registerSceneGenerator("throwing", [](const nlohmann::json& args, const std::string&, std::string&) { return args.at("missing"); });
    // Several values are picked because a plain conversion would accept them quietly: 4294967296
    // is 2 to the power 32 and would wrap to 0 in a 32-bit int, 1.5 would be cut to 1, and 1e39 is
    // beyond the largest float, about 3.4e38. Where the name itself is faulty, the path stops at
    // "objects[0]" with no name in brackets.
    const BadCase cases[] = {
        {"a number as a name", R"([{"name": 1}])", "scenes/Bad.json: objects[0]: name: expected a string"},
        {"an array as an include's name", R"([{"include": "prefabs/p.json", "name": [1]}])", "objects[0]: name: expected a string"},
        {"an object as a name in an included file", R"([{"include": "prefabs/badname.json"}])", "objects[0]: name: expected a string"},
        {"a number as an include", R"([{"include": 5}])", "objects[0].include: expected a file name"},
        {"a number as a generator", R"([{"generate": 7}])", "objects[0].generate: expected a generator name"},
        {"a generator that throws", R"([{"generate": "throwing", "args": {}}])", "objects[0].generate: generator failed: "},
        {"an included object that is a number", R"([{"include": "prefabs/number.json"}])", "objects[0]: included description is not an object"},
        {"an include of itself", R"([{"include": "prefabs/self.json"}])", "objects[0]: objects nest too deeply"},
        {"objects that are no array", R"({"a": 1})", "scenes/Bad.json: (top): expected {\"objects\": [...]}"},
        {"an integer too large for its field", R"([{"name": "o", "components": [{"type": "Recorder", "fields": {"hits": 4294967296}}]}])", "fields.hits: expected an integer from -2147483648 to 2147483647"},
        {"a fraction for an integer", R"([{"name": "o", "components": [{"type": "Recorder", "fields": {"hits": 1.5}}]}])", "fields.hits: expected an integer"},
        {"a position beyond a float", R"([{"name": "o", "position": [1e39, 0, 0]}])", "objects[0](o): position: expected [x, y, z]"},
        {"a number as a reference", R"([{"name": "o", "components": [{"type": "Recorder", "fields": {"other": 5}}]}])", "fields.other: expected a reference such as \"#id\""},
        {"a number in a list of references", R"([{"name": "o", "id": "o", "components": [{"type": "Recorder", "fields": {"list": ["#o", 3]}}]}])", "fields.list: expected a reference"},
        {"a number as a call's argument", R"([{"name": "o", "id": "o", "components": [{"type": "Recorder"}, {"type": "Button", "fields": {"onClick": [{"target": "#o", "method": "say", "arg": 5}]}}]}])", "fields.onClick: \"arg\" must be a string"},
    };
    ASSERT_TRUE(eng().loadSceneNow("A"));
    for (const auto& c : cases) {
        writeScene("Bad", std::string(R"({"objects": )") + c.objects + "}");
        m_log.clear();
        EXPECT_FALSE(eng().loadSceneNow("Bad")) << c.what;
        // One summary line names both scenes; the line with the file and field path, searched for
        // below, comes in addition to it.
        EXPECT_EQ(m_log.countStartingWith("error: Scene 'Bad' failed to load; staying on 'A'"), 1) << c.what;
        bool found = false;
        for (auto& l : m_log.lines())
            if (l.rfind("error: ", 0) == 0 && l.find(c.expected) != std::string::npos) found = true;
        EXPECT_TRUE(found) << c.what << ": no error line containing: " << c.expected;
        EXPECT_EQ(eng().activeSceneName(), "A") << c.what;
        EXPECT_NE(eng().find("keeper"), nullptr) << c.what;
    }
}

// An included file is parsed once for as long as its bytes stay the same: an edit is seen at the
// next load, and a file broken by an edit fails that load as it would have the first time.
TEST_F(SceneTest, AnEditedIncludeIsReadAgainAtTheNextLoad) {
    m_content.write("prefabs/cone.json", R"({"object": {"name": "cone"}})");
    // The same file is included twice, the second time under another name, so a single load
    // already uses the parsed file more than once.
    writeScene("S", R"({"objects": [{"include": "prefabs/cone.json"}, {"include": "prefabs/cone.json", "name": "cone2"}]})");
    ASSERT_TRUE(eng().loadSceneNow("S"));
    EXPECT_NE(eng().find("cone"), nullptr);
    EXPECT_NE(eng().find("cone2"), nullptr) << "a kept file takes the includer's overrides";
    // Loading again with the bytes unchanged must give the same objects: the name "cone2" given by
    // one entry must not have stuck to the kept description.
    ASSERT_TRUE(eng().loadSceneNow("S"));
    EXPECT_NE(eng().find("cone"), nullptr);
    // Same path, other bytes. The second entry still overrides the name, so only the first one
    // turns into "barrel".
    m_content.write("prefabs/cone.json", R"({"object": {"name": "barrel"}})");
    ASSERT_TRUE(eng().loadSceneNow("S"));
    EXPECT_EQ(eng().find("cone"), nullptr);
    EXPECT_NE(eng().find("barrel"), nullptr);
    // Cut off in the middle of the JSON. The load has to fail and must not fall back on the last
    // good version of the file.
    m_content.write("prefabs/cone.json", R"({"object": {"name": )");
    EXPECT_FALSE(eng().loadSceneNow("S"));
    EXPECT_TRUE(m_log.contains("error: scenes/S.json: objects[0].include: prefabs/cone.json is not a valid {\"object\": ...} file"))
        << ::testing::PrintToString(m_log.lines());
}

TEST_F(SceneTest, IncludesNestAndEveryLevelKeepsItsId) {
    // The reference goes to "#mid", an id this file does not define: it is given by the file that
    // includes it. Loaded through another includer without that id, it would have nothing to refer
    // to.
    m_content.write("prefabs/wheel.json", R"({"object": {"name": "wheel", "id": "w", "components": [
        {"type": "Recorder", "fields": {"label": "inner", "other": "#mid/hub"}}], "children": [{"name": "hub"}]}})");
    // Includes the wheel and lays its own id, name and position over it without adding an object:
    // the wheel's root is also the axle's root.
    m_content.write("prefabs/axle.json", R"({"object": {"include": "prefabs/wheel.json", "id": "mid", "name": "axle", "position": [0, 0, 2]}})");
    // The first entry replaces the name as well as the id, while the second gives only an id and
    // so stays "axle". Both hold a "mid" inside, and that is no duplicate because the scopes are
    // separate.
    writeScene("N", R"({"objects": [
        {"include": "prefabs/axle.json", "id": "outer", "name": "front"},
        {"include": "prefabs/axle.json", "id": "outer2"},
        {"name": "garage", "components": [{"type": "Recorder", "fields": {"label": "g", "list": ["#outer", "#outer/hub", "#outer2"]}}]}]})");
    ASSERT_TRUE(eng().loadSceneNow("N")) << ::testing::PrintToString(m_log.lines());
    GameObject* front = eng().find("front");
    GameObject* axle = eng().find("axle");
    ASSERT_TRUE(front && axle) << "the outermost name wins, then the middle one";
    EXPECT_EQ(front->transform().position(), (Vec3{0, 0, 2})) << "a middle layer's position applies";
    EXPECT_EQ(front->get<Recorder>()->other.get(), front->child(0)) << "an inner file sees the middle file's ids";
    EXPECT_EQ(axle->get<Recorder>()->other.get(), axle->child(0)) << "each include has scopes of its own";
    // From the scene, the outer ids lead to the same root objects, and a child name after the
    // slash still reaches the hub that the innermost file made.
    auto* g = eng().find("garage")->get<Recorder>();
    ASSERT_EQ(g->list.size(), 3u);
    EXPECT_EQ(g->list[0].get(), front);
    EXPECT_EQ(g->list[1].get(), front->child(0));
    EXPECT_EQ(g->list[2].get(), axle);
}

TEST_F(SceneTest, IncludesGetTheirOwnIdScope) {
    // The file refers to its own root as "#body", although the entries below give that root the
    // ids c0 and c1. The inner id has to keep working beside the outer one.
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
    // Each car must point at its own wheel. With one scope for the whole scene, "body" would be
    // used twice and the load would fail.
    EXPECT_EQ(c0->get<Recorder>()->other.get(), c0->child(0));
    EXPECT_EQ(c1->get<Recorder>()->other.get(), c1->child(0));
    EXPECT_EQ(c0->transform().position(), (Vec3{0, 0, 5}));
    auto* g = eng().find("garage")->get<Recorder>();
    EXPECT_EQ(g->list[0].get(), c0);
    EXPECT_EQ(g->list[1].get(), c1->child(0));
}

TEST_F(SceneTest, AClickSelectsTheButtonThenRunsItsCallsWithTheirArgument) {
    // The first button makes two calls on the same target, one with an argument and one without.
    // The locked one would call ping too, so an extra hit would give it away.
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
    // Returns true when the button takes the click. Its calls have already run by then, so no step
    // is needed before checking them.
    EXPECT_TRUE(EventSystem::click(*eng().find("7")));
    EXPECT_EQ(EventSystem::currentSelected(eng()), eng().find("7"));
    EXPECT_TRUE(m_log.contains("u.say tilt"));
    EXPECT_EQ(eng().find("ctrl")->get<Recorder>()->hits, 1);
    EXPECT_FALSE(EventSystem::click(*eng().find("locked")));
    EXPECT_EQ(EventSystem::currentSelected(eng()), eng().find("7")) << "a locked button does not take the selection";
    // Still one: the refused click ran none of the locked button's calls.
    EXPECT_EQ(eng().find("ctrl")->get<Recorder>()->hits, 1);
}

} // namespace
