#include "DecorFixture.h"

#include "game/decor/RoataionScript.h"
#include "game/decor/csRotate.h"

using namespace kb;
using namespace kb::test;

namespace {

void expectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

class RotatorTest : public DecorFixture {
protected:
    // One object per rotator class, with the same turn given under each class's own field names.
    void loadBoth(Vec3 turn, Vec3 startEuler = {}) {
        using nlohmann::json;
        json start = {startEuler.x, startEuler.y, startEuler.z};
        json roataion = {{"type", "RoataionScript"}, {"fields", {{"x", turn.x}, {"y", turn.y}, {"z", turn.z}}}};
        json cs = {{"type", "csRotate"},
                   {"fields", {{"XRotateSpeed", turn.x}, {"YRotateSpeed", turn.y}, {"ZRotateSpeed", turn.z}}}};
        json doc = {{"objects", json::array({
                        {{"name", "roataion"}, {"rotation", start}, {"components", json::array({roataion})}},
                        {{"name", "cs"}, {"rotation", start}, {"components", json::array({cs})}},
                    })}};
        loadOnly(doc.dump());
    }
    std::vector<GameObject*> spinners() { return {eng().find("roataion"), eng().find("cs")}; }
};

struct Row {
    const char* what;
    Vec3 turn;       // degrees per frame
    Vec3 startEuler; // the object's rotation before the first frame
    int frames;
    float timeScale;
    float frameSeconds;
    Vec3 forward; // where the object's forward (0,0,1) points afterwards
    Vec3 up;      // and its up (0,1,0)
};

TEST_F(RotatorTest, TurnsByItsFieldsEveryFrameAboutItsOwnAxes) {
    const Row rows[] = {
        {"a quarter turn about y per frame", {0, 90, 0}, {}, 1, 1, 1 / 60.f, {1, 0, 0}, {0, 1, 0}},
        {"two frames make a half turn", {0, 90, 0}, {}, 2, 1, 1 / 60.f, {0, 0, -1}, {0, 1, 0}},
        {"four frames come back round", {0, 90, 0}, {}, 4, 1, 1 / 60.f, {0, 0, 1}, {0, 1, 0}},
        {"paused level: time scale 0 does not stop it", {0, 90, 0}, {}, 1, 0, 1 / 60.f, {1, 0, 0}, {0, 1, 0}},
        {"slow motion does not slow it", {0, 90, 0}, {}, 1, 0.25f, 1 / 60.f, {1, 0, 0}, {0, 1, 0}},
        {"a long frame turns no further", {0, 90, 0}, {}, 1, 1, 1 / 10.f, {1, 0, 0}, {0, 1, 0}},
        {"about x: forward tips down", {90, 0, 0}, {}, 1, 1, 1 / 60.f, {0, -1, 0}, {0, 0, 1}},
        {"about z: up leans left", {0, 0, 90}, {}, 1, 1, 1 / 60.f, {0, 0, 1}, {-1, 0, 0}},
        // Rolled 90 degrees first, the object's own y axis points along world -x: turning about it
        // swings forward up to world +y (about world y it would have gone to +x).
        {"own axes, not the world's", {0, 90, 0}, {0, 0, 90}, 1, 1, 1 / 60.f, {0, 1, 0}, {-1, 0, 0}},
        {"zero turn stays put", {0, 0, 0}, {0, 30, 0}, 3, 1, 1 / 60.f,
         Quat::euler(0, 30, 0).rotate({0, 0, 1}), {0, 1, 0}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        loadBoth(r.turn, r.startEuler);
        eng().setTimeScale(r.timeScale);
        for (int i = 0; i < r.frames; ++i) eng().step(r.frameSeconds);
        for (GameObject* g : spinners()) {
            SCOPED_TRACE(g->name());
            expectNear(g->transform().forward(), r.forward);
            expectNear(g->transform().up(), r.up);
        }
        eng().setTimeScale(1);
    }
}

TEST_F(RotatorTest, FieldsChangedAtRunTimeTakeEffectNextFrame) {
    loadBoth({0, 90, 0});
    eng().step();
    eng().find("roataion")->get<game::RoataionScript>()->y = 0;
    eng().find("cs")->get<game::csRotate>()->YRotateSpeed = 0;
    eng().stepFrames(5);
    for (GameObject* g : spinners()) expectNear(g->transform().forward(), {1, 0, 0});
}

} // namespace
