/*
 * Builds levels from small text maps through a running engine and checks the objects that come
 * out: spawn, checkpoints, bay, barriers, parked cars, coins and ground. Most tests write a map
 * file, write a scene that names it, load that scene, then find objects by tag or child name.
 * Expected places and sizes come from parsing the same text and asking LevelGeometry for its
 * layout, so these tests check how a layout becomes objects, not whether the layout itself is
 * right. A level loads inactive and in pre-scale units, so it has to be activated and scaled
 * before tags or world metres mean anything. The later tests cover unusable maps, bad arguments,
 * maps kept between loads and two engines side by side.
 */
#include "MapText.h"

#include "game/level/maps/LevelGeometry.h"
#include "game/level/maps/LevelInfo.h"
#include "game/level/maps/LevelParser.h"
#include "game/level/maps/LevelSceneGenerator.h"
#include "engine/render/MeshRenderer.h"
#include "tests/support/SceneFixture.h"

#include <algorithm>
#include <cmath>

using namespace kb;
using namespace kb::game;
using kb::test::mapText;

namespace {

// Stand-ins with the names and fields of the engine's classes, so these tests need no physics.
struct BoxCollider : Component {
    Vec3 size{1, 1, 1};
    Vec3 center{};
    // Starts out solid, so a check for a trigger can pass only if the built level set this field.
    bool isTrigger = false;
    static void describe(ClassBuilder<BoxCollider>& c) {
        c.field("size", &BoxCollider::size).field("center", &BoxCollider::center).field("isTrigger", &BoxCollider::isTrigger);
    }
};
struct RoataionScript : Component {
    // Zero means no spin, so the coin and fuel test's positive y has to come from the generated
    // data.
    float x = 0, y = 0, z = 0;
    static void describe(ClassBuilder<RoataionScript>& c) {
        c.field("x", &RoataionScript::x).field("y", &RoataionScript::y).field("z", &RoataionScript::z);
    }
};

// An L-shaped course: up the left side from the spawn, then right to a bay that opens to the west.
// Tests rely on its exact contents: one coin, one fuel can, checkpoints 0 and 1, two barrier
// cells. Rows 4 to 11 are shorter than the top row on purpose, to cover cells with nothing in
// them. The two-engine test also searches for the text of row 2, so changing that row means
// changing it there too.
const std::string kCourse = mapText({
    "##############",
    "#.......1..PP#",
    "#....o.....BB#",
    "#..###########",
    "#..#",
    "#F.#",
    "#..#",
    "#0.#",
    "#..#",
    "#.^#",
    "#..#",
    "####",
}, "W");

constexpr float kScale = LevelGeometry::kLevelScale;

// Compares axis by axis, not by distance, so each axis may be off by just under the tolerance. The
// default is a millimetre when the values are world metres.
bool near(Vec3 a, Vec3 b, float tol = 1e-3f) { return std::abs(a.x - b.x) < tol && std::abs(a.y - b.y) < tol && std::abs(a.z - b.z) < tol; }
// Multiplies the collider's own size by the scale gathered from its parents, so a side of 10 in a
// level at 0.7 measures 7. Rotation plays no part: the result runs along the collider's own axes.
Vec3 worldSize(const BoxCollider& c) { return c.size.scaled(c.transform().lossyScale()); }

class LevelScene : public test::SceneFixture {
protected:
    // The base set-up comes first, and the component classes and the level generator are
    // registered before a test body can load a scene that names them.
    void SetUp() override {
        SceneFixture::SetUp();
        registerClass<BoxCollider>("BoxCollider");
        registerClass<RoataionScript>("RoataionScript");
        registerRenderTypes();
        registerLevelGenerator();
    }
    // Writes a scene with a single generated root, and loads nothing yet. The path is pasted into
    // the JSON unescaped, so it must hold no quotes or backslashes. The map file need not exist,
    // which the missing-file case uses.
    void playScene(const std::string& file) {
        writeScene("Play", R"({"objects": [{"generate": "level", "args": {"file": ")" + file + R"("}, "id": "lv"}]})");
    }
    // The level as the level controller leaves it: active and at 0.7.
    GameObject* startLevel() {
        // Every call loads the scene again, so use the pointer from the latest call and not one
        // kept from before. A failed load gives null, which callers have to check first.
        if (!eng().loadSceneNow("Play")) return nullptr;
        GameObject* level = eng().roots().front().get();
        // Lookup by tag skips an inactive level, so without this the tests would find no spawn,
        // coins or barriers.
        level->setActive(true);
        // Brings pre-scale units to world metres: an object placed at 10 under the level ends up
        // at 7. The layouts compared against are already in metres.
        level->transform().setLocalScale({kScale, kScale, kScale});
        return level;
    }
    // Gives the expected layout in world metres without touching the engine. Parse errors are not
    // looked at here, so pass text that is known to parse; "f" is just the file name handed to the
    // parser.
    CourseLayout layoutOf(const std::string& text) {
        ParseResult r = LevelParser::parse(text, "f");
        return LevelGeometry(r.map).layout();
    }
};

TEST_F(LevelScene, BuildsAnInactiveLevelObjectNamedByItsNumber) {
    m_content.write("levels/level05.txt", kCourse);
    playScene("levels/level05.txt");
    // Loads directly instead of through startLevel, which would switch the level on and hide the
    // state checked here.
    ASSERT_TRUE(eng().loadSceneNow("Play"));
    ASSERT_EQ(eng().roots().size(), 1u);
    GameObject* level = eng().roots().front().get();
    EXPECT_EQ(level->name(), "Level 5");
    EXPECT_FALSE(level->activeSelf());
    EXPECT_EQ(eng().findWithTag("Spawn_Point"), nullptr) << "nothing of an inactive level is found by tag";
    for (const char* child : {"Ground", "Markings", "Barriers", "Coins", "Fuel", "Parking", "Spawn", "CheckPoints"})
        EXPECT_NE(level->findChild(child), nullptr) << child;
}

TEST_F(LevelScene, TheLevelObjectTellsItsNumberTitleHintAndGrid) {
    std::string text = kCourse;
    // Puts a hint line in among the header lines, ahead of the map. The 4 characters replaced are
    // "map:" itself, which the new text ends with again.
    text.replace(text.find("map:"), 4, "hint: Left at the top\nmap:");
    m_content.write("levels/level05.txt", text);
    playScene("levels/level05.txt");
    GameObject* level = startLevel();
    ASSERT_NE(level, nullptr);
    const auto* info = level->get<LevelInfo>();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->number, 5);
    EXPECT_EQ(info->hint, "Left at the top");
    ParseResult r = LevelParser::parse(text, "f");
    EXPECT_EQ(info->title, r.map.title);
    // Stops the test here on a mismatch, because the lines below index into the rows.
    ASSERT_EQ(info->rows(), r.map.rows());
    EXPECT_EQ(info->cols(), r.map.cols());
    EXPECT_EQ(info->cells[0], "##############");
    EXPECT_EQ(info->cells[4], "#..#") << "outside the course is nothing; trailing nothing is dropped";
    // The arguments are column, then row: (11, 1) is the first P of the bay and (11, 2) the B
    // right below it, which the grid stores as a wall.
    EXPECT_EQ(info->cell(11, 1), '.') << "the bay is road";
    EXPECT_EQ(info->cell(11, 2), '#') << "barriers block, as walls do";
    // The spawn (column 2, row 9) lands in its cell's middle on the map, north up.
    const Vec2 at = info->mapPoint(eng().findWithTag("Spawn_Point")->transform().position());
    // Map points run from 0 to 1, and half a cell is added to reach the middle. With 14 columns
    // and 12 rows the spawn comes to about 0.179 across and 0.208 up. The row is taken from 1
    // because rows count down from the top while y grows to the north.
    EXPECT_NEAR(at.x, 2.5f / r.map.cols(), 1e-4f);
    EXPECT_NEAR(at.y, 1 - 9.5f / r.map.rows(), 1e-4f);
}

TEST_F(LevelScene, SpawnStandsOnTheGroundFacingTheCourse) {
    m_content.write("levels/level05.txt", kCourse);
    playScene("levels/level05.txt");
    ASSERT_NE(startLevel(), nullptr);
    CourseLayout course = layoutOf(kCourse);
    auto spawns = eng().findAllWithTag("Spawn_Point");
    ASSERT_EQ(spawns.size(), 1u);
    const Transform& t = spawns[0]->transform();
    EXPECT_TRUE(near(t.position(), {course.spawn.x, 0, course.spawn.z})) << "world metres after the 0.7";
    EXPECT_TRUE(near(t.forward(), {course.spawn.fx(), 0, course.spawn.fz()}));
    // The spawn is a bare marker: it has a place and a facing, but nothing on it that could
    // collide or be drawn.
    EXPECT_TRUE(spawns[0]->components().empty());
}

TEST_F(LevelScene, CheckpointsAreNamedInOrderWithATriggerAcrossTheLaneAndTwoRenderers) {
    m_content.write("levels/level05.txt", kCourse);
    playScene("levels/level05.txt");
    ASSERT_NE(startLevel(), nullptr);
    CourseLayout course = layoutOf(kCourse);
    auto parents = eng().findAllWithTag("CheckPointParent");
    ASSERT_EQ(parents.size(), 1u);
    GameObject* parent = parents[0];
    // Equal counts make it valid to index the layout's checkpoints with the child's position in
    // the loop below.
    ASSERT_EQ(parent->childCount(), course.checkpoints.size());
    for (size_t i = 0; i < parent->childCount(); ++i) {
        GameObject* cp = parent->child(i);
        const auto& want = course.checkpoints[i];
        EXPECT_EQ(cp->name(), std::to_string(i));
        EXPECT_EQ(cp->tag(), "CheckPoint");
        // A restarted car is put exactly here: 1 m up, facing on along the course.
        EXPECT_TRUE(near(cp->transform().position(), {want.pose.x, 1.0f, want.pose.z}));
        EXPECT_TRUE(near(cp->transform().forward(), {want.pose.fx(), 0, want.pose.fz()}));
        // The search covers the object itself as well as its children, and the check two lines
        // down makes sure the hit is on the checkpoint and not on one of its parts.
        auto* box = cp->getInChildren<BoxCollider>();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(&box->gameObject(), cp) << "the first collider is the checkpoint's own";
        EXPECT_TRUE(box->isTrigger);
        // The layout holds half sizes, hence the doubling. Width is measured along x, across the
        // lane, and length along z, the way the checkpoint faces.
        EXPECT_TRUE(near(worldSize(*box), {2 * want.trigger.halfWidth, LevelGeometry::kGateHeight, 2 * want.trigger.halfLength}));
        EXPECT_EQ(cp->getAllInChildren<MeshRenderer>().size(), 2u) << "a restart hides exactly these two";
    }
}

TEST_F(LevelScene, TheParkingSpotTriggersOnlyDeepInTheBay) {
    m_content.write("levels/level05.txt", kCourse);
    playScene("levels/level05.txt");
    ASSERT_NE(startLevel(), nullptr);
    CourseLayout course = layoutOf(kCourse);
    auto finish = eng().findAllWithTag("Finish_Point");
    ASSERT_EQ(finish.size(), 1u);
    auto* box = finish[0]->get<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isTrigger);
    Vec3 size = worldSize(*box);
    EXPECT_NEAR(size.x, 2 * course.bay.trigger.halfWidth, 1e-3f);
    EXPECT_NEAR(size.z, 2 * course.bay.trigger.halfLength, 1e-3f);
    // The trigger may sit away from the object's origin, so its centre is carried through the
    // object's position, rotation and scale before it is compared with the layout.
    Vec3 centre = finish[0]->transform().transformPoint(box->center);
    EXPECT_NEAR(centre.x, course.bay.trigger.x, 1e-3f);
    EXPECT_NEAR(centre.z, course.bay.trigger.z, 1e-3f);
    // The names are collected and searched, so neither the order of the renderers nor additional
    // ones, such as the stop line's, matter.
    std::vector<std::string> meshes;
    for (auto* r : finish[0]->getAllInChildren<MeshRenderer>()) meshes.push_back(r->mesh);
    EXPECT_NE(std::find(meshes.begin(), meshes.end(), "bay"), meshes.end());
    EXPECT_NE(std::find(meshes.begin(), meshes.end(), "bayoutline"), meshes.end());
}

// Barriers are paired with obstacles by place and size, since no order is promised between the two
// lists. Equal counts plus exactly one match per obstacle rule out missing, doubled and stray
// boxes.
TEST_F(LevelScene, BarriersAreSolidBoxesOfTheirRealSize) {
    m_content.write("levels/level05.txt", kCourse);
    playScene("levels/level05.txt");
    ASSERT_NE(startLevel(), nullptr);
    CourseLayout course = layoutOf(kCourse);
    auto barriers = eng().findAllWithTag("Barrier");
    ASSERT_EQ(barriers.size(), course.obstacles.size());
    for (const auto& o : course.obstacles) {
        int matches = 0;
        for (GameObject* b : barriers) {
            auto* box = b->get<BoxCollider>();
            ASSERT_NE(box, nullptr);
            EXPECT_FALSE(box->isTrigger);
            Vec3 p = b->transform().position();
            // The object's position is the middle of the box, so half the height puts its
            // underside on the ground: a box 1 m high is centred at 0.5. The extents are half
            // sizes along the world's x and z.
            if (near(p, {o.box.x, o.height / 2, o.box.z}) && near(worldSize(*box), {2 * o.box.extentX(), o.height, 2 * o.box.extentZ()})) ++matches;
        }
        EXPECT_EQ(matches, 1) << "obstacle at " << o.box.x << ", " << o.box.z;
    }
}

TEST_F(LevelScene, ALineAcrossTheBaysFarEndShowsWhereTheTriggerIs) {
    m_content.write("levels/level05.txt", kCourse);
    playScene("levels/level05.txt");
    ASSERT_NE(startLevel(), nullptr);
    CourseLayout course = layoutOf(kCourse);
    GameObject* spot = eng().findWithTag("Finish_Point");
    ASSERT_NE(spot, nullptr);
    GameObject* line = spot->findChild("StopLine");
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->get<MeshRenderer>(), nullptr);
    EXPECT_EQ(line->get<MeshRenderer>()->mesh, "marking");
    const Vec3 at = line->transform().position();
    // Tests the ground position only; the height of the line does not count.
    EXPECT_TRUE(course.bay.trigger.contains(at.x, at.z)) << "over the trigger";
    // Scale is compared directly with metres, so this holds as long as the marking mesh is one
    // unit in size.
    EXPECT_NEAR(line->transform().lossyScale().z, 2 * course.bay.trigger.halfLength, 1e-3f) << "as deep as the trigger";
    EXPECT_GT(line->transform().lossyScale().x, 2 * course.bay.trigger.halfWidth) << "across the bay, wider than the trigger";
}

TEST_F(LevelScene, ParkedCarsAreSolidBarriersTheSizeOfTheirCarWithItsMesh) {
    // Each C in the first row pairs with the one below it, as cars stand along the bay's
    // north-south axis. That makes six cars, three on either side of the bay. The gap header sets
    // the room left beside the car that parks there.
    const std::string lot = mapText({"#########", "#CCCPCCC#", "#CCCPCCC#", "#.......#", "#.......#", "#...^...#", "#.......#", "#########"},
                                    "S", "0.0003", "gap: 3.4\n");
    m_content.write("levels/level05.txt", lot);
    playScene("levels/level05.txt");
    GameObject* level = startLevel();
    ASSERT_NE(level, nullptr);
    CourseLayout course = layoutOf(lot);
    ASSERT_EQ(course.parkedCars.size(), 6u);
    GameObject* group = level->findChild("ParkedCars");
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->childCount(), course.parkedCars.size());
    // Parked cars count among the obstacles too, so this total would be off if a car were left
    // untagged or a wall were tagged twice.
    EXPECT_EQ(eng().findAllWithTag("Barrier").size(), course.obstacles.size()) << "the walls and every parked car";
    for (size_t i = 0; i < course.parkedCars.size(); ++i) {
        const ParkedCarLayout& car = course.parkedCars[i];
        GameObject* g = group->child(i);
        SCOPED_TRACE(g->name());
        EXPECT_TRUE(g->compareTag("Barrier"));
        auto* box = g->get<BoxCollider>();
        ASSERT_NE(box, nullptr);
        EXPECT_FALSE(box->isTrigger) << "solid: touching one is a crash";
        EXPECT_TRUE(near(g->transform().position(), {car.box.x, car.height / 2, car.box.z}));
        EXPECT_TRUE(near(worldSize(*box), {2 * car.box.extentX(), car.height, 2 * car.box.extentZ()}));
        auto* mesh = g->getInChildren<MeshRenderer>();
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->mesh, "car" + std::to_string(car.model));
        // The mesh stands on the ground, at its own size, its nose the way the car faces.
        const Transform& body = mesh->transform();
        // The car's object sits at half its height to centre the collider, so the mesh below it
        // has to be lowered by the same amount.
        EXPECT_NEAR(body.position().y, 0, 1e-3f);
        // A world scale of 1 means the mesh undoes the level's 0.7; with nothing else scaled in
        // between, that takes a local scale of about 1.43.
        EXPECT_TRUE(near(body.lossyScale(), {1, 1, 1}));
        Vec3 nose = body.forward();
        // Heading is in radians, measured from z towards x: 0 points the nose along z, and a
        // quarter turn points it along x.
        EXPECT_NEAR(nose.x, std::sin(car.box.heading), 1e-3f);
        EXPECT_NEAR(nose.z, std::cos(car.box.heading), 1e-3f);
    }
}

TEST_F(LevelScene, CoinsSpinAndCoinsAndFuelAreTriggers) {
    m_content.write("levels/level05.txt", kCourse);
    playScene("levels/level05.txt");
    ASSERT_NE(startLevel(), nullptr);
    struct Row {
        // Tags have to be given in the generator's own spelling, uneven capitals included.
        const char* tag;
        size_t count;
        const char* mesh;
    };
    for (Row row : {Row{"coins", 1, "coin"}, Row{"fUEL", 1, "fuelcan"}}) {
        auto found = eng().findAllWithTag(row.tag);
        ASSERT_EQ(found.size(), row.count) << row.tag;
        for (GameObject* g : found) {
            auto* box = g->get<BoxCollider>();
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(box->isTrigger) << row.tag;
            auto* spin = g->get<RoataionScript>();
            ASSERT_NE(spin, nullptr) << row.tag;
            EXPECT_GT(spin->y, 0.0f);
            ASSERT_NE(g->getInChildren<MeshRenderer>(), nullptr);
            EXPECT_EQ(g->getInChildren<MeshRenderer>()->mesh, row.mesh);
        }
    }
    // The coin's rate is fixed at an exact value, while for fuel cans the loop above asks only for
    // a positive one.
    EXPECT_FLOAT_EQ(eng().findWithTag("coins")->get<RoataionScript>()->y, 3.0f);
}

TEST_F(LevelScene, TheGroundIsASolidUntaggedBoxUnderTheWholeMap) {
    m_content.write("levels/level05.txt", kCourse);
    playScene("levels/level05.txt");
    GameObject* level = startLevel();
    ASSERT_NE(level, nullptr);
    CourseLayout course = layoutOf(kCourse);
    GameObject* ground = level->findChild("Ground");
    ASSERT_NE(ground, nullptr);
    // Without a tag the ground stays out of the "Barrier" objects, so driving on it is not taken
    // for hitting one.
    EXPECT_EQ(ground->tag(), "");
    auto* box = ground->get<BoxCollider>();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isTrigger);
    Vec3 size = worldSize(*box);
    EXPECT_NEAR(size.x, course.maxX - course.minX, 1e-3f);
    EXPECT_NEAR(size.z, course.maxZ - course.minZ, 1e-3f);
    // The ground's centre lies half its thickness below zero; a box 1 m thick would sit at -0.5.
    // Spawn and obstacles are placed on the assumption that the road is at height 0.
    EXPECT_NEAR(ground->transform().position().y + size.y / 2, 0.0f, 1e-4f) << "its top is the road";
}

TEST_F(LevelScene, ALevelWithoutCheckpointsHasNoCheckpointParent) {
    std::string lot = mapText({"#######", "#..P..#", "#..P..#", "#.....#", "#..^..#", "#.....#", "#######"});
    m_content.write("levels/level02.txt", lot);
    playScene("levels/level02.txt");
    GameObject* level = startLevel();
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->findChild("CheckPoints"), nullptr);
    // Code that looks for the parent has to cope with null on such a level. Finding the spawn on
    // the next line shows that tag lookup works here, so the null does mean there is no parent.
    EXPECT_EQ(eng().findWithTag("CheckPointParent"), nullptr);
    EXPECT_NE(eng().findWithTag("Spawn_Point"), nullptr);
}

struct BrokenFile {
    const char* what;
    const char* file;
    std::string text; // empty: the file is not there
    const char* logged;
    const char* rootName;
};
// GoogleTest finds this by argument type and prints the case's short name instead of the raw bytes
// of the struct.
void PrintTo(const BrokenFile& b, std::ostream* os) { *os << b.what; }

class BrokenLevelFile : public LevelScene, public ::testing::WithParamInterface<BrokenFile> {};

// An unusable map must not stop the scene from loading. Two things are logged, the precise cause
// and the notice that a lot stands in, and that lot has both a spawn and a finish.
TEST_P(BrokenLevelFile, IsLoggedWithItsLineAndAnOpenLotStandsIn) {
    const BrokenFile& c = GetParam();
    // Skipping the write is what makes the missing-file case; the scene then names a path where
    // nothing exists.
    if (!c.text.empty()) m_content.write(c.file, c.text);
    playScene(c.file);
    GameObject* level = startLevel();
    ASSERT_NE(level, nullptr) << "the scene still loads";
    EXPECT_TRUE(m_log.contains(c.logged)) << c.what;
    EXPECT_TRUE(m_log.contains(std::string("error: ") + c.file + ": the level is not usable; an open lot stands in for it"));
    EXPECT_EQ(level->name(), c.rootName);
    EXPECT_NE(eng().findWithTag("Spawn_Point"), nullptr);
    EXPECT_NE(eng().findWithTag("Finish_Point"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenLevelFile, ::testing::Values(
    // A character the format does not know, on the second grid row.
    BrokenFile{"bad symbol", "levels/level05.txt", mapText({"#####", "#.x.#", "#####"}),
               "error: levels/level05.txt:7: unknown map symbol 'x' in column 3", "Level 5"},
    // A map that parses but breaks a rule.
    BrokenFile{"no spawn", "levels/level05.txt", mapText({"#####", "#.P.#", "#.P.#", "#...#", "#####"}),
               "error: levels/level05.txt:6: the map has no spawn point (^ > v <)", "Level 5"},
    // No file at all: the number comes from the file's name.
    BrokenFile{"missing file", "levels/level09.txt", "", "error: levels/level09.txt: cannot read the file", "Level 9"}),
    [](const ::testing::TestParamInfo<BrokenFile>& p) { return kb::test::caseName(p.param.what); });

// Levels are kept between loads by the bytes of their map: the same file loads again to the same
// level, an edited one is read again (here it loses a coin, then breaks and is reported again).
TEST_F(LevelScene, AMapIsKeptBetweenLoadsUntilItsFileChanges) {
    // Loads the scene afresh at each call. A failed load gives -1, so it cannot be mistaken for a
    // level with no coins.
    auto coins = [&] {
        return startLevel() ? static_cast<int>(eng().findAllWithTag("coins").size()) : -1;
    };
    const std::string twoCoins = mapText({"#####", "#.P.#", "#.P.#", "#o.o#", "#...#", "#.^.#", "#...#", "#####"});
    const std::string oneCoin = mapText({"#####", "#.P.#", "#.P.#", "#o..#", "#...#", "#.^.#", "#...#", "#####"});
    m_content.write("levels/level05.txt", twoCoins);
    playScene("levels/level05.txt");
    EXPECT_EQ(coins(), 2);
    EXPECT_EQ(coins(), 2) << "loaded again from what was kept";
    // The path stays the same and only the contents change, so keeping levels by path alone would
    // still give 2 here.
    m_content.write("levels/level05.txt", oneCoin);
    EXPECT_EQ(coins(), 1) << "the edited map";
    m_content.write("levels/level05.txt", mapText({"#####", "#.x.#", "#####"}));
    for (int load = 0; load < 2; ++load) {
        // Cleared before each load, so the second round cannot pass on the message left by the
        // first.
        m_log.clear();
        ASSERT_NE(startLevel(), nullptr);
        EXPECT_TRUE(m_log.contains("error: levels/level05.txt: the level is not usable; an open lot stands in for it"))
            << "a broken map is reported at every load, " << load;
    }
    // Going back to the first contents must give the first level again, even after a broken map
    // under the same name.
    m_content.write("levels/level05.txt", twoCoins);
    EXPECT_EQ(coins(), 2);
}

TEST_F(LevelScene, OneMapKeptInTwoLooksIsTwoDescriptions) {
    m_content.write("levels/level05.txt", kCourse);
    // Calls the generator directly, with no scene or engine load in between, so the two
    // descriptions can be compared as plain JSON values.
    auto describe = [&](const char* look) {
        std::string error;
        nlohmann::json args = {{"file", "levels/level05.txt"}, {"look", look}};
        nlohmann::json d = LevelSceneGenerator::generate(args, m_content.path(), error);
        EXPECT_TRUE(error.empty()) << error;
        return d;
    };
    const nlohmann::json plain = describe("plain");
    const nlohmann::json noon = describe("noon");
    EXPECT_NE(plain, noon) << "the second look was dressed, not handed the first one's lot";
    // Asked again once both looks have been generated, each must still give its own description.
    EXPECT_EQ(describe("plain"), plain);
    EXPECT_EQ(describe("noon"), noon);
}

TEST_F(LevelScene, ABadArgumentFailsTheSceneLoad) {
    struct Row {
        const char* args;
        const char* said;
    };
    for (Row row : {Row{R"({"file": "../secrets.txt"})", "must be a path inside the content folder"},
                    Row{R"({"file": "/etc/passwd"})", "must be a path inside the content folder"},
                    Row{R"({"name": "levels/level05.txt"})", "expected args"}}) {
        m_log.clear();
        writeScene("Play", std::string(R"({"objects": [{"generate": "level", "args": )") + row.args + "}]}");
        EXPECT_FALSE(eng().loadSceneNow("Play")) << row.args;
        EXPECT_GT(m_log.countStartingWith("error: "), 0);
        bool said = false;
        // Both texts must be in the same line, so the message about the argument also names the
        // scene file it came from.
        for (const auto& l : m_log.lines())
            if (l.find(row.said) != std::string::npos && l.find("scenes/Play.json") != std::string::npos) said = true;
        EXPECT_TRUE(said) << row.args;
    }
}

// The generator reads the map of the content folder of the engine that builds the scene, whatever
// other engines exist or have come and gone (a later engine's folder once stood in for everyone's).
TEST_F(LevelScene, EachEngineGeneratesItsLevelFromItsOwnContentFolder) {
    // The same course with a second coin in its first lane.
    std::string twoCoins = kCourse;
    // Must match the course's second row exactly. If it is not found, the replace below throws
    // instead of quietly leaving one coin.
    const std::string row = "#....o.....BB#";
    twoCoins.replace(twoCoins.find(row), row.size(), "#....o..o..BB#");
    m_content.write("levels/level05.txt", kCourse);
    playScene("levels/level05.txt");
    // Declared before the second engine, so the folder is still there for as long as that engine
    // lives.
    test::ScratchDir otherContent;
    otherContent.write("levels/level05.txt", twoCoins);
    otherContent.write("scenes/Play.json", R"({"objects": [{"generate": "level", "args": {"file": "levels/level05.txt"}}]})");
    auto coinsOf = [](Engine& e) {
        // The braces give size_t, the same type as the count below; a plain 0 would not compile,
        // because a lambda's returns must agree on one type. Scaling is left out, as counting tags
        // does not need it.
        if (!e.loadSceneNow("Play")) return size_t{0};
        GameObject* level = e.roots().front().get();
        level->setActive(true);
        return e.findAllWithTag("coins").size();
    };
    EngineConfig cfg;
    cfg.contentDir = otherContent.path();
    // Made before the first engine has loaded its level, so a content folder shared by all engines
    // would already point at the wrong map.
    auto other = std::make_unique<Engine>(cfg);
    EXPECT_EQ(coinsOf(eng()), 1u) << "made after this one, the other engine's folder is not this one's";
    EXPECT_EQ(coinsOf(*other), 2u);
    eng().step();
    other->step();
    // Destroys the second engine now and not at the end of the test, so the last check runs after
    // it has gone.
    other.reset();
    EXPECT_EQ(coinsOf(eng()), 1u) << "nor after it has gone";
}

// Works on the description alone, with neither engine nor files, so a failure here lies in the
// generator and not in scene loading.
TEST(LevelSceneDescription, IsPlainDataInPreScaleUnits) {
    ParseResult r = LevelParser::parse(kCourse, "levels/level05.txt");
    ASSERT_TRUE(r.ok());
    nlohmann::json d = LevelSceneGenerator::describe(r.map);
    EXPECT_EQ(d["name"], "Level 5");
    EXPECT_EQ(d["active"], false);
    EXPECT_FALSE(d.contains("scale")) << "the level controller sets the 0.7";
    CourseLayout course = LevelGeometry(r.map).layout();
    // The spawn's position is the world position divided by 0.7.
    for (const auto& child : d["children"])
        if (child["name"] == "Spawn") {
            // Multiplying by the scale turns the stored value back into metres: a spawn 7 m along
            // x is stored as 10.
            EXPECT_NEAR(child["position"][0].get<double>() * kScale, course.spawn.x, 1e-3);
            EXPECT_NEAR(child["position"][2].get<double>() * kScale, course.spawn.z, 1e-3);
            EXPECT_EQ(child["tag"], "Spawn_Point");
        }
}

} // namespace
