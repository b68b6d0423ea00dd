// What tells the player where to go in a level: the title and hint at its start, the marker over
// the bay and its arrow at the screen's edge, the overview map and its fold-away button.
#include "LevelFixture.h"

#include "engine/render/Camera.h"
#include "engine/ui/RectTransform.h"
#include "game/level/BayMarker.h"
#include "game/level/LevelIntro.h"
#include "game/level/Minimap.h"
#include "game/level/maps/LevelInfo.h"
#include "game/level/maps/LevelParser.h"

using namespace kb;
using namespace kb::test;

namespace {

// Checks the level's guidance parts against two sources: the running scene, and the level's text
// file parsed again by map(). Most cases load a level, find one part with part<T>() and then move
// the car or let time pass. The edge arrow's placement and the map's painting are also tested as
// plain calculations, with no scene loaded.
class Guidance : public LevelFixture {
protected:
    game::LevelInfo* info() { return level()->LevelObj ? level()->LevelObj->get<game::LevelInfo>() : nullptr; }
    // A missing part is recorded as a failure but the test runs on, so callers that go on to use
    // the pointer assert it again themselves.
    template <class T> T* part() {
        T* c = eng().findObjectOfType<T>();
        EXPECT_NE(c, nullptr);
        return c;
    }
    // A dot is placed by its anchor, a fraction of the map's width and height, so it can be
    // compared directly with what LevelInfo::mapPoint returns.
    static Vec2 anchor(const Ref<Image>& dot) { return dot->gameObject().get<RectTransform>()->anchorMin; }
    // Gives the expected values from the file itself and not from the scene under test. The number
    // is padded to two digits: 5 reads levels/level05.txt.
    game::LevelMap map(int n) {
        char file[32];
        std::snprintf(file, sizeof file, "levels/level%02d.txt", n);
        return game::LevelParser::parseFile(std::string(KB_TEST_CONTENT_DIR) + "/" + file, file).map;
    }
};

TEST_F(Guidance, TheLevelsNameAndHintShowAtItsStartThenFade) {
    visit(10);
    auto* intro = part<game::LevelIntro>();
    ASSERT_NE(intro, nullptr);
    const game::LevelMap m = map(10);
    ASSERT_FALSE(m.hint.empty()) << "every map carries a hint";
    // The two escaped bytes are the UTF-8 form of the middle dot. The space after them matters: a
    // hex escape runs on through any hex digit that follows it.
    EXPECT_EQ(intro->Title->text, "LEVEL 10  \xC2\xB7  ZIG AND ZAG");
    EXPECT_EQ(intro->Hint->text, m.hint);
    EXPECT_EQ(intro->opacity(), 1.0f);
    // The three waits stop 0.1 s before the fade, then halfway through it, then half a fade past
    // its end. They are built from the part's own settings, so new durations keep the test valid.
    eng().stepSeconds(intro->showSeconds - 0.1);
    EXPECT_TRUE(intro->gameObject().activeInHierarchy()) << "still up while the car stands";
    eng().stepSeconds(0.1 + intro->fadeSeconds / 2);
    EXPECT_GT(intro->opacity(), 0.0f);
    EXPECT_LT(intro->opacity(), 1.0f) << "fading";
    eng().stepSeconds(intro->fadeSeconds);
    EXPECT_FALSE(intro->gameObject().activeInHierarchy()) << "gone";
}

TEST_F(Guidance, DrivingOffSendsTheHintAwaySooner) {
    visit(10);
    auto* intro = part<game::LevelIntro>();
    ASSERT_NE(intro, nullptr);
    eng().stepSeconds(0.5);
    Vec3 p = car()->transform().position();
    // Moving the car 2 units by hand counts as driving off. From then on only afterDriving and the
    // fade may pass, whatever is left of showSeconds.
    car()->transform().setPosition({p.x, p.y, p.z + 2});
    eng().stepSeconds(intro->afterDriving + intro->fadeSeconds + 0.1);
    EXPECT_FALSE(intro->gameObject().activeInHierarchy()) << "long before its five seconds";
}

TEST_F(Guidance, TheMarkerStandsOverTheBayAndIsTheCamerasFocus) {
    visit(10, 0, {}, {}, kAdsReady);
    auto* marker = part<game::BayMarker>();
    ASSERT_NE(marker, nullptr);
    GameObject* bay = tagged("Finish_Point");
    ASSERT_NE(marker->bay(), nullptr);
    EXPECT_EQ(marker->bay(), bay);
    ASSERT_NE(marker->marker(), nullptr);
    const Vec3 b = bay->transform().position(), d = marker->marker()->transform().position();
    EXPECT_NEAR(d.x, b.x, 1e-3);
    EXPECT_NEAR(d.z, b.z, 1e-3);
    EXPECT_GT(d.y, b.y + 3) << "high enough to be seen over walls and cars";
    // The camera is given the raised marker as its focus, not the bay object on the ground.
    EXPECT_EQ(level()->chase_camera->focus.get(), marker->marker());
    EXPECT_EQ(marker->marker()->getAllInChildren<BoxCollider>().size(), 0u) << "nothing to crash into";
    // While the first view frames car and bay, no arrow is needed.
    ASSERT_TRUE(level()->chase_camera->inIntro());
    EXPECT_FALSE(marker->EdgeArrow->gameObject().activeSelf());
}

TEST_F(Guidance, AnArrowAtTheScreensEdgePointsToABayOutOfSight) {
    // Level 40 starts heading north with its bay behind, to the south-east.
    visit(40);
    auto* marker = part<game::BayMarker>();
    ASSERT_NE(marker, nullptr);
    eng().stepSeconds(5); // past the first view
    ASSERT_FALSE(level()->chase_camera->inIntro());
    GameObject& arrow = marker->EdgeArrow->gameObject();
    ASSERT_TRUE(arrow.activeSelf()) << "the bay is behind the car";
    const Vec2 at = arrow.get<RectTransform>()->anchorMin;
    EXPECT_GT(at.x, 0.5f) << "on the right, the side the bay is on";
    EXPECT_TRUE(at.x >= marker->arrowMin.x - 1e-4f && at.x <= marker->arrowMax.x + 1e-4f);
    EXPECT_TRUE(at.y >= marker->arrowMin.y - 1e-4f && at.y <= marker->arrowMax.y + 1e-4f);
    // Up the lane north of the bay, facing it, the car sees it: the arrow goes.
    GameObject* c = car();
    const Vec3 to = marker->bay()->transform().position();
    // The car is put 15 units north of the bay, north being +z, and turned 180 degrees to face
    // south. The 3 seconds let the camera follow it round before the arrow is read.
    c->transform().setPosition({to.x, c->transform().position().y, to.z + 15});
    c->transform().setRotation(Quat::euler(0, 180, 0));
    eng().stepSeconds(3);
    EXPECT_FALSE(arrow.activeSelf());
}

TEST_F(Guidance, TheEdgeArrowStaysInsideItsBoxAndPointsTheWay) {
    // No scene is needed: the arrow's place comes from the arguments and the marker's default box.
    game::BayMarker m;
    struct Row {
        Vec2 ndc;
        bool inFront;
        float angle; // degrees, counter-clockwise from right, in the screen's own proportions (16:9)
    };
    // Angles are taken after x is stretched by the aspect. For (-2, -2) that is (-3.56, -2), which
    // points to -150.64 degrees. The last row is behind the camera and does not follow this:
    // stretched, it would give about -54.6, but -21.8 is expected, a drop of 0.4 for each unit to
    // the right.
    const Row rows[] = {{{3, 0}, true, 0}, {{0, 3}, true, 90}, {{-2, -2}, true, -150.64f}, {{0.2f, -0.5f}, false, -21.8f}};
    for (const Row& r : rows) {
        const auto p = m.edgePlace(r.ndc, r.inFront, 16.0f / 9.0f);
        SCOPED_TRACE(std::to_string(r.ndc.x) + "," + std::to_string(r.ndc.y));
        EXPECT_GE(p.at.x, m.arrowMin.x - 1e-5f);
        EXPECT_LE(p.at.x, m.arrowMax.x + 1e-5f);
        EXPECT_GE(p.at.y, m.arrowMin.y - 1e-5f);
        EXPECT_LE(p.at.y, m.arrowMax.y + 1e-5f);
        // On the box's edge, not inside it.
        const bool onEdge = std::fabs(p.at.x - m.arrowMin.x) < 1e-4f || std::fabs(p.at.x - m.arrowMax.x) < 1e-4f ||
                            std::fabs(p.at.y - m.arrowMin.y) < 1e-4f || std::fabs(p.at.y - m.arrowMax.y) < 1e-4f;
        EXPECT_TRUE(onEdge) << p.at.x << "," << p.at.y;
        EXPECT_NEAR(p.angle, r.angle, 0.5f) << (r.inFront ? "" : "behind: to its side, a little down");
    }
}

TEST_F(Guidance, TheMarkerGoesOnceTheCarIsInTheBay) {
    visit(5);
    auto* marker = part<game::BayMarker>();
    ASSERT_NE(marker, nullptr);
    // The parent is kept because it is the object that gets switched off; the marker's own
    // activeSelf would not show that.
    GameObject* root = marker->marker()->parent();
    ASSERT_TRUE(root->activeSelf());
    parkCar();
    eng().stepFrames(3);
    EXPECT_FALSE(root->activeSelf()) << "it would stand over the clear screen";
}

TEST_F(Guidance, TheOverviewMapShowsTheCourseTheBayTheNextCheckpointAndTheCar) {
    visit(10);
    auto* mini = part<game::Minimap>();
    ASSERT_NE(mini, nullptr);
    ASSERT_TRUE(mini->shown());
    game::LevelInfo* li = info();
    ASSERT_NE(li, nullptr);
    const game::LevelMap m = map(10);
    ASSERT_NE(mini->Map->sprite, nullptr);
    ASSERT_NE(mini->Map->sprite->texture, nullptr);
    // Each map cell is a square of pixelsPerCell pixels, so the texture's size follows from the
    // grid alone.
    EXPECT_EQ(mini->Map->sprite->texture->width, m.cols() * mini->pixelsPerCell);
    EXPECT_EQ(mini->Map->sprite->texture->height, m.rows() * mini->pixelsPerCell);
    // Its proportions are the lot's.
    const Vec2 size = mini->Map->gameObject().get<RectTransform>()->size;
    EXPECT_NEAR(size.x / size.y, static_cast<float>(m.cols()) / m.rows(), 0.01f);
    auto near = [](Vec2 a, Vec2 b) { return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f; };
    EXPECT_TRUE(near(anchor(mini->Car), li->mapPoint(car()->transform().position())));
    EXPECT_TRUE(near(anchor(mini->Bay), li->mapPoint(tagged("Finish_Point")->transform().position())));
    EXPECT_TRUE(near(anchor(mini->Checkpoint), li->mapPoint(tagged("CheckPoint", "0")->transform().position())));
    // The spawn's cell is where the map's grid puts it: column 2, row 13 of 16 (north at the top).
    const Vec2 spawn = li->mapPoint(tagged("Spawn_Point")->transform().position());
    // The half puts the point in the middle of its cell. Rows count down from the north while
    // anchors count up from the bottom, hence the 1 minus: row 13 of 16 gives 1 - 13.5 / 16, about
    // 0.156.
    EXPECT_NEAR(spawn.x, (2 + 0.5f) / m.cols(), 1e-3f);
    EXPECT_NEAR(spawn.y, 1 - (13 + 0.5f) / m.rows(), 1e-3f);
    // Facing north, the car's arrow is unturned.
    EXPECT_NEAR(mini->Car->rotation, 0, 0.5f);
    // Through checkpoint 0, the map points at checkpoint 1.
    placeCarAt(*tagged("CheckPoint", "0"));
    // The checkpoint has to be touched in a running frame before the dot can move on to the next
    // one.
    eng().stepFrames(2);
    EXPECT_TRUE(near(anchor(mini->Checkpoint), li->mapPoint(tagged("CheckPoint", "1")->transform().position())));
}

TEST_F(Guidance, TheMapFoldsAwayAndTheNextLevelRemembers) {
    visit(10);
    auto* mini = part<game::Minimap>();
    ASSERT_NE(mini, nullptr);
    ASSERT_TRUE(press("Minimap/Toggle"));
    EXPECT_FALSE(mini->shown());
    EXPECT_EQ(store().getInt("mapHidden"), 1);
    ASSERT_TRUE(EventSystem::pressKey(eng(), "tab")) << "tab folds it too";
    EXPECT_TRUE(mini->shown());
    EXPECT_EQ(store().getInt("mapHidden"), 0);
    EventSystem::pressKey(eng(), "tab");
    freshGame();
    // The stored value is handed in here, so this half tests reading the key at the start and the
    // half above tests writing it.
    visit(10, 0, {{"mapHidden", 1}});
    EXPECT_FALSE(part<game::Minimap>()->shown()) << "hidden from the start";
    EXPECT_NE(eng().find("Minimap/Toggle"), nullptr) << "its button stays, to bring it back";
}

TEST(MinimapPaint, RoadWallsAndOutsideAreTheirOwnPixels) {
    game::LevelInfo li;
    // At 2 pixels a cell the 3 by 3 grid gives 6 by 6 pixels. Pixel (3, 3) falls in cell (1, 1),
    // the road; (3, 5) in cell (1, 2), the space; (5, 5) in cell (2, 2), which the two-character
    // last row does not have.
    li.cells = {"###", "#.#", "# "};
    int w = 0, h = 0;
    const auto px = game::Minimap::paint(li, 2, w, h);
    ASSERT_EQ(w, 6);
    ASSERT_EQ(h, 6);
    // Four bytes a pixel, row by row from the top: index 0 is red and index 3 is alpha.
    auto at = [&](int x, int y) { return &px[(static_cast<size_t>(y) * w + x) * 4]; };
    EXPECT_EQ(at(0, 0)[3], 255) << "wall";
    EXPECT_EQ(at(3, 3)[3], 255) << "road";
    EXPECT_GT(at(3, 3)[0], at(0, 0)[0] + 80) << "road lighter than wall";
    EXPECT_EQ(at(3, 5)[3], 0) << "outside the course: nothing";
    EXPECT_EQ(at(5, 5)[3], 0) << "past the end of a short row: nothing";
}

} // namespace
