/*
 * Pins down what happens in which order as the engine steps: start, update, timers and removal,
 * then copying, transforms and quitting. Components write a line to the log for a callback, and a
 * test clears the log, steps some frames and compares the lines or the state left behind. The
 * timer tests count frames instead of measuring time, so they rely on a fixed step of game time
 * per frame. The tests of the current engine make their own engines, without the fixture.
 */
#include "Recorder.h"
#include "tests/support/SceneFixture.h"

#include "engine/core/Math.h"

#include <thread>

using namespace kb;
using namespace kb::test;

namespace {

// Asks for a zero-delay call from its first update; that call asks for another.
class ZeroDelay : public Component {
public:
    // Cleared by the first update, so one chain of calls is started and not a new one each frame.
    bool armed = true;
    void update() override {
        if (!armed) return;
        armed = false;
        invoke("first", 0);
    }
    // Runs from inside a timer, so the call it schedules shows how timers set by timers are
    // treated.
    void first() { said("first"); invoke("second", 0); }
    void second() { said("second"); }
    void said(const std::string& what) { kb::log(what + "@" + std::to_string(gameObject().engine().frameCount())); }
    // Timed calls look methods up by these registered names; a name left out here could not be
    // invoked.
    static void describe(ClassBuilder<ZeroDelay>& c) { c.method("first", &ZeroDelay::first).method("second", &ZeroDelay::second); }
};

class EngineTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        registerRecorder();
        registerClass<ZeroDelay>("ZeroDelay");
    }
    Recorder* addRecorder(const std::string& name, GameObject* parent = nullptr) {
        auto* g = eng().createObject(name, parent);
        // Awake runs inside add, before the label is set, so it is logged under the default label
        // as "r.awake".
        auto* r = g->add<Recorder>();
        r->label = name;
        return r;
    }
};

TEST_F(EngineTest, StartRunsBeforeTheFirstUpdateAndUpdatesFollowCreationOrder) {
    addRecorder("a");
    addRecorder("b");
    m_log.clear();
    eng().step();
    // All pending starts come before the first update of the frame: "b.start" precedes "a.update".
    EXPECT_EQ(m_log.lines(), (std::vector<std::string>{"a.start", "b.start", "a.update", "b.update"}));
    m_log.clear();
    eng().step();
    EXPECT_EQ(m_log.lines(), (std::vector<std::string>{"a.update", "b.update"}));
}

TEST_F(EngineTest, InactiveObjectsNeitherStartNorUpdateUntilShown) {
    auto* r = addRecorder("hidden");
    // Hidden before its first frame, the object has its start put off, not lost: it comes in the
    // first frame after it is shown.
    r->gameObject().setActive(false);
    eng().stepFrames(3);
    EXPECT_FALSE(m_log.contains("hidden.start"));
    r->gameObject().setActive(true);
    m_log.clear();
    eng().step();
    EXPECT_EQ(m_log.lines(), (std::vector<std::string>{"hidden.start", "hidden.update"}));
}

TEST_F(EngineTest, RemovalHappensAtTheEndOfTheFrame) {
    auto* a = addRecorder("a");
    addRecorder("b");
    eng().step();
    // A Ref turns false once its object is gone, which lets the test ask about the object without
    // touching freed memory.
    Ref<GameObject> ref(&a->gameObject());
    eng().destroy(&a->gameObject());
    EXPECT_TRUE(ref) << "still there until the frame ends";
    EXPECT_EQ(eng().findObjectOfType<Recorder>()->label, "b") << "but no longer found";
    m_log.clear();
    eng().step();
    EXPECT_FALSE(ref);
    // The doomed object gets no update in its last frame, and its onDestroy comes after the
    // updates of the others.
    EXPECT_EQ(m_log.lines(), (std::vector<std::string>{"b.update", "a.destroy"}));
}

TEST_F(EngineTest, DestroyingAParentTakesItsChildrenAndCallsEveryOnDestroyOnce) {
    auto* p = addRecorder("p");
    auto* c = addRecorder("c", &p->gameObject());
    // The child is doomed twice, by its own request and through its parent, yet it must be torn
    // down once.
    eng().destroy(&c->gameObject());
    eng().destroy(&p->gameObject());
    m_log.clear();
    eng().step();
    EXPECT_EQ(m_log.count("p.destroy"), 1);
    EXPECT_EQ(m_log.count("c.destroy"), 1);
    EXPECT_TRUE(eng().roots().empty());
}

TEST_F(EngineTest, FindByTagAndTypeSeeOnlyActiveObjects) {
    auto* a = addRecorder("a");
    a->gameObject().setTag("Spawn_Point");
    auto* b = addRecorder("b");
    b->gameObject().setTag("Spawn_Point");
    // Hiding the object made first forces each search to pass over it and go on to the second one.
    a->gameObject().setActive(false);
    EXPECT_EQ(eng().findWithTag("Spawn_Point"), &b->gameObject());
    EXPECT_EQ(eng().findObjectOfType<Recorder>(), b);
    EXPECT_EQ(eng().findObjectOfType("Recorder"), b);
    b->gameObject().setActive(false);
    EXPECT_EQ(eng().findWithTag("Spawn_Point"), nullptr);
    EXPECT_EQ(eng().findObjectOfType<Recorder>(), nullptr);
    EXPECT_EQ(eng().findWithTag("spawn_point"), nullptr) << "tags compare exactly";
}

TEST_F(EngineTest, TimedInvocationRunsByNameInGameTime) {
    auto* r = addRecorder("t");
    eng().step();
    // A frame is 1/60 of a second of game time, so 1.5 seconds are 90 frames: nothing after 89
    // steps, the call on the next.
    r->invoke("ping", 1.5f);
    int64_t asked = eng().frameCount();
    eng().stepFrames(89);
    EXPECT_EQ(r->hits, 0);
    eng().step();
    EXPECT_EQ(r->hits, 1);
    EXPECT_TRUE(m_log.contains("t.ping@" + std::to_string(asked + 90)));
}

TEST_F(EngineTest, TimedInvocationWaitsWhileTheTimeScaleIsZero) {
    auto* r = addRecorder("t");
    r->invoke("ping", 0.1f);
    eng().setTimeScale(0);
    // At time scale zero these 600 frames add no game time. The 0.1 second delay is still whole
    // afterwards and takes six frames at normal scale.
    eng().stepFrames(600);
    EXPECT_EQ(r->hits, 0);
    eng().setTimeScale(1);
    eng().stepFrames(6);
    EXPECT_EQ(r->hits, 1);
}

TEST_F(EngineTest, TimedInvocationOfAnUnknownNameLogsAndDoesNothing) {
    auto* r = addRecorder("t");
    r->invoke("Nope", 0);
    // The name is looked up when the call is asked for, so the error comes at once and nothing is
    // queued.
    EXPECT_TRUE(m_log.contains("error: Trying to Invoke method: Recorder.Nope couldn't be called."));
    EXPECT_EQ(eng().pendingInvocations(), 0u);
}

TEST_F(EngineTest, TimedInvocationDiesWithItsComponent) {
    auto* r = addRecorder("t");
    // Due after three frames, but the object goes at the end of the first, and the timer must go
    // with it.
    r->invoke("ping", 0.05f);
    eng().destroy(&r->gameObject());
    eng().stepFrames(10);
    EXPECT_FALSE(m_log.contains("t.ping@3"));
    EXPECT_EQ(m_log.countStartingWith("t.ping"), 0);
}

TEST_F(EngineTest, TimersDueTogetherRunInDueThenSchedulingOrder) {
    auto* a = addRecorder("a");
    auto* b = addRecorder("b");
    // Both pings fall due in the same frame. b asks first although a was created first, so the
    // expected order shows that scheduling decides, not creation. The zero-delay call is asked for
    // last and still runs first, because it is due earlier.
    b->invoke("ping", 0.05f);
    a->invoke("ping", 0.05f);
    a->invoke("say", 0.0f);
    m_log.clear();
    eng().stepFrames(4);
    auto lines = m_log.lines();
    std::vector<std::string> pings;
    for (auto& l : lines)
        if (l.find(".ping") != std::string::npos || l.find(".say") != std::string::npos) pings.push_back(l.substr(0, 6));
    EXPECT_EQ(pings, (std::vector<std::string>{"a.say ", "b.ping", "a.ping"}));
}

TEST_F(EngineTest, AZeroDelayTimerSetInUpdateRunsThatFrameAndOneSetByATimerWaitsAFrame) {
    eng().createObject("z")->add<ZeroDelay>();
    m_log.clear();
    eng().stepFrames(3);
    // Timers run after the updates of a frame, so the call asked for in update still makes frame
    // 1. The one it schedules waits for frame 2; running it at once would let a chain of
    // zero-delay calls hold up a frame for ever. The third frame shows that nothing is left over.
    EXPECT_EQ(m_log.lines(), (std::vector<std::string>{"first@1", "second@2"}));
}

// What game code without an engine in hand reaches: the engine this thread made, stepped or made
// current last, of those still alive; another thread has its own (none here).
TEST(CurrentEngine, IsTheLastOneMadeSteppedOrMadeCurrentOnThisThreadThatIsStillAlive) {
    auto a = std::make_unique<Engine>();
    EXPECT_EQ(Engine::current(), a.get());
    auto b = std::make_unique<Engine>();
    EXPECT_EQ(Engine::current(), b.get()) << "made last";
    a->step();
    EXPECT_EQ(Engine::current(), a.get()) << "stepped last";
    b->makeCurrent();
    EXPECT_EQ(Engine::current(), b.get());
    // Starts out non-null, so the null found below must have been written by the other thread.
    // Joining before the check makes that write visible here.
    Engine* seenElsewhere = a.get();
    std::thread([&] { seenElsewhere = Engine::current(); }).join();
    EXPECT_EQ(seenElsewhere, nullptr) << "another thread runs no engine";
    b.reset();
    EXPECT_EQ(Engine::current(), a.get()) << "the current one gone, the one before it is current again";
    a.reset();
    EXPECT_EQ(Engine::current(), nullptr);
}

TEST_F(EngineTest, CopyCarriesFieldsAndRemapsReferencesInsideTheCopiedTree) {
    auto* root = addRecorder("car");
    auto* wheel = addRecorder("wheel", &root->gameObject());
    auto* outside = addRecorder("outside");
    // One reference points into the tree and one out of it, and the list mixes both kinds, so
    // remapping is checked for single fields and for list elements.
    root->other = &wheel->gameObject();
    root->peer = outside;
    root->hits = 7;
    root->list = {&wheel->gameObject(), &outside->gameObject()};
    root->gameObject().setTag("Player");
    GameObject* copy = eng().instantiate(root->gameObject(), {1, 2, 3}, Quat::euler(0, 90, 0));
    auto* rc = copy->get<Recorder>();
    ASSERT_NE(rc, root);
    EXPECT_EQ(rc->hits, 7);
    EXPECT_EQ(copy->tag(), "Player");
    EXPECT_EQ(rc->other.get(), copy->child(0)) << "reference into the tree follows the copy";
    EXPECT_EQ(rc->peer.get(), outside) << "reference out of the tree stays";
    EXPECT_EQ(rc->list[0].get(), copy->child(0));
    EXPECT_EQ(rc->list[1].get(), &outside->gameObject());
    EXPECT_EQ(copy->transform().position(), (Vec3{1, 2, 3}));
    // A yaw of 90 degrees turns forward from +z to +x.
    EXPECT_NEAR(copy->transform().forward().x, 1.0f, 1e-5f);
    // The original was awoken before it had this label, so the line can only come from the copy,
    // whose fields are thus filled in before its awake.
    EXPECT_TRUE(m_log.contains("car.awake"));
}

TEST_F(EngineTest, WorldTransformFollowsParentRotationAndScale) {
    auto* p = eng().createObject("p");
    auto* c = eng().createObject("c", p);
    p->transform().setLocalPosition({10, 0, 0});
    p->transform().setLocalRotation(Quat::euler(0, 90, 0));
    p->transform().setLocalScale({2, 2, 2});
    c->transform().setLocalPosition({0, 0, 1});
    // The child's local z of 1 is doubled by the parent's scale, turned onto +x by its rotation
    // and added to its x of 10, giving 12.
    Vec3 w = c->transform().position();
    EXPECT_NEAR(w.x, 12, 1e-5);
    EXPECT_NEAR(w.z, 0, 1e-5);
    // Setting a world position goes back through the parent: a height of 4 under a scale of 2 is
    // stored as a local 2.
    c->transform().setPosition({10, 4, 0});
    EXPECT_NEAR(c->transform().localPosition().y, 2, 1e-5);
    EXPECT_NEAR(c->transform().position().y, 4, 1e-5);
}

TEST_F(EngineTest, RotateTurnsAboutTheObjectsOwnAxes) {
    auto* g = eng().createObject("g");
    // Four quarter turns add up to a full one, so forward is +z again; a fifth leaves it at +x.
    // The tolerance leaves room for rounding that builds up over the turns.
    for (int i = 0; i < 4; ++i) g->transform().rotate({0, 90, 0});
    EXPECT_NEAR(g->transform().forward().z, 1, 1e-4);
    g->transform().rotate({0, 90, 0});
    EXPECT_NEAR(g->transform().forward().x, 1, 1e-4);
}

TEST(RoundToEven, HalvesGoToTheEvenNeighbour) {
    // Exact halves go to the even side, so 1.5 and 2.5 both give 2. Values just beside a half,
    // such as 2.4999 and 2.5001, round to the nearest as usual.
    struct Case { double in; int out; };
    for (Case c : {Case{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4}, {-0.5, 0}, {-1.5, -2}, {2.4999, 2}, {2.5001, 3},
                   {99.5, 100}, {100.5, 100}})
        EXPECT_EQ(roundToEven(c.in), c.out) << c.in;
}

TEST_F(EngineTest, QuitIsARequestTheLoopSees) {
    EXPECT_FALSE(eng().quitRequested());
    // The call takes no engine, so the request reaches the fixture's engine by way of the current
    // one.
    quitApplication();
    EXPECT_TRUE(eng().quitRequested());
    int64_t before = eng().frameCount();
    eng().stepFrames(5);
    EXPECT_EQ(eng().frameCount(), before) << "no frames after quit";
}

} // namespace
