// A level dressed in each look: the course plays the same in every one (the same colliders and tags,
// nothing solid added), everything added stands in a wall, lies on the road or stays outside the
// course, and the look's light comes with the level.
#include "MapText.h"

#include "engine/render/Mat4.h"
#include "engine/render/MeshLibrary.h"
#include "game/level/maps/LevelGeometry.h"
#include "game/level/maps/LevelParser.h"
#include "game/level/maps/LevelSceneGenerator.h"
#include "game/level/maps/LevelValidator.h"
#include "game/level/maps/LotLook.h"
#include "tests/support/SceneFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

using namespace kb;
using namespace kb::game;
using kb::test::mapText;
using nlohmann::json;

namespace {

// A lot with an island, a barrier, a cone, a coin and a can; the bay opens south, with free road
// on both sides of it.
const std::string kLot = mapText({
    "##########",
    "#...P....#",
    "#...P....#",
    "#........#",
    "#.##...B.#",
    "#........#",
    "#.o..A.F.#",
    "#...^....#",
    "#........#",
    "##########",
});

// A bad map is reported as a non-fatal failure, both for parse errors and for each diagnostic of
// the validator, and the map is still returned. The calling test therefore runs on and may add
// failures that only follow from the first.
LevelMap parse(const std::string& text) {
    ParseResult r = LevelParser::parse(text, "f");
    EXPECT_TRUE(r.ok());
    for (const auto& d : LevelValidator::validate(r.map)) ADD_FAILURE() << d.text();
    return r.map;
}

// Every object of a level description with where it is in the world once the level is started
// (at 0.7), found by the path of names from the level.
struct Node {
    // The path joins names with slashes from the level down, and the level itself has the empty
    // path. The group is the name of the ancestor directly under the level: "/Surroundings/Far
    // ground" has the group "Surroundings".
    std::string path, group, tag;
    Mat4 world;
    // Points into the description the nodes were collected from, without owning it. That json must
    // outlive the nodes and stay unchanged, which is why the tests keep it in a named variable.
    const json* object;
    bool has(const char* type) const {
        if (!object->contains("components")) return false;
        for (const json& c : (*object)["components"])
            if (c.value("type", "") == type) return true;
        return false;
    }
    // Reads "components" without asking whether it is there, so call has() for the same type
    // first. With two components of one type the first is returned.
    const json* component(const char* type) const {
        for (const json& c : (*object)["components"])
            if (c.value("type", "") == type) return &c;
        return nullptr;
    }
    Vec3 origin() const { return world.transformPoint({0, 0, 0}); }
};

// Falls back only when the key is absent; a key that is present must hold at least three numbers.
Vec3 read3(const json& o, const char* key, Vec3 fallback) {
    if (!o.contains(key)) return fallback;
    const json& a = o[key];
    return {a[0].get<float>(), a[1].get<float>(), a[2].get<float>()};
}

// Depth first, each object before its children, in the order of the description. The group is
// taken from the name one step below the level and handed down unchanged from there.
void walk(const json& o, const Mat4& parent, const std::string& path, const std::string& group, std::vector<Node>& out) {
    // An object without a scale gets 1 on each axis; the zero default used for position and
    // rotation would flatten it and its children to a point.
    Mat4 local = Mat4::trs(read3(o, "position", {}), Quat::euler(read3(o, "rotation", {})), read3(o, "scale", {1, 1, 1}));
    Mat4 world = parent * local;
    out.push_back({path, group, o.value("tag", ""), world, &o});
    if (!o.contains("children")) return;
    for (const json& c : o["children"]) {
        std::string name = c.value("name", "?");
        walk(c, world, path + "/" + name, group.empty() ? name : group, out);
    }
}

// Puts the level's scale above the root, so the positions come out in the same metres as the
// CourseLayout the tests compare them with.
std::vector<Node> nodes(const json& level) {
    std::vector<Node> out;
    float s = LevelGeometry::kLevelScale;
    walk(level, Mat4::scale({s, s, s}), "", "", out);
    return out;
}

// The groups under the level that hold scenery rather than course. Nothing in them may carry a
// collider or a tag, so a new group of dressing has to be named here to be held to that.
const std::set<std::string> kDressing = {"Kerbs", "Lamps", "Planting", "Stalls", "Surroundings", "Look"};

// What the course is made of for the game: every collider and every tag, with where it is.
std::vector<std::string> solids(const std::vector<Node>& all) {
    std::vector<std::string> out;
    for (const Node& n : all) {
        // Objects with neither collider nor tag are left out, so pure scenery can be added without
        // changing this list.
        if (!n.has("BoxCollider") && n.tag.empty()) continue;
        Vec3 p = n.origin();
        std::string collider = n.has("BoxCollider") ? n.component("BoxCollider")->dump() : "";
        // Three decimals hide differences far below a millimetre while a moved collider still
        // shows. The collider itself goes in as text, so a change in one of its fields shows too.
        char at[64];
        std::snprintf(at, sizeof at, " at %.3f %.3f %.3f ", p.x, p.y, p.z);
        out.push_back(n.path + " [" + n.tag + "]" + at + collider);
    }
    return out;
}

class EveryLook : public ::testing::TestWithParam<std::string> {
protected:
    // Dereferenced without a check: the parameter comes from LotLooks::names(), and find gives
    // null for a name it does not know.
    const LotLook& look() const { return *LotLooks::find(GetParam()); }
};

TEST_P(EveryLook, LeavesTheCourseAsItPlays) {
    LevelMap map = parse(kLot);
    // Both descriptions stay alive to the end of the test because the two node lists point into
    // them.
    json undressed = LevelSceneGenerator::describe(map);
    std::vector<Node> plain = nodes(undressed);
    json dressed = LevelSceneGenerator::describe(map, look());
    std::vector<Node> all = nodes(dressed);
    // The lists are compared in order, so the dressing may not reorder the solid objects among
    // themselves either.
    EXPECT_EQ(solids(all), solids(plain)) << "the same colliders and tags, in the same places";
    CourseLayout course = LevelGeometry(map).layout();
    size_t barriers = 0;
    for (const Node& n : all) {
        if (n.tag == "Barrier") ++barriers;
        if (kDressing.count(n.group)) {
            EXPECT_FALSE(n.has("BoxCollider")) << n.path;
            EXPECT_TRUE(n.tag.empty()) << n.path;
        }
    }
    // One tagged object for each obstacle of the layout, whatever its kind: the cone and the
    // barrier count as well as the merged walls.
    EXPECT_EQ(barriers, course.obstacles.size());
}

TEST_P(EveryLook, LampsAndTreesStandInWallsKerbsAtTheirFeet) {
    LevelMap map = parse(kLot);
    CourseLayout course = LevelGeometry(map).layout();
    json level = LevelSceneGenerator::describe(map, look());
    std::vector<Node> all = nodes(level);
    // Growing the box lets a point lying exactly on a wall's face count as inside despite
    // rounding. With 0 the point has to be in the wall proper.
    auto inWall = [&](float x, float z, float grow) {
        for (const auto& o : course.obstacles)
            if (o.kind == Ground::Wall && o.box.grown(grow).contains(x, z)) return true;
        return false;
    };
    // Road here means strictly inside the edges of the course and outside the box of each
    // obstacle, cones and barriers included.
    auto onRoad = [&](float x, float z) {
        if (x <= course.minX || x >= course.maxX || z <= course.minZ || z >= course.maxZ) return false;
        for (const auto& o : course.obstacles)
            if (o.box.contains(x, z)) return false;
        return true;
    };
    size_t lamps = 0, trees = 0, kerbs = 0;
    for (const Node& n : all) {
        if (!n.has("MeshRenderer")) continue;
        std::string mesh = n.component("MeshRenderer")->at("fields").value("mesh", "");
        Vec3 p = n.origin();
        // Lamps are known by their mesh wherever they hang in the tree, plants by their group.
        if (mesh == "lamppost" || n.group == "Planting") {
            EXPECT_TRUE(inWall(p.x, p.z, 0)) << n.path << " stands at " << p.x << ", " << p.z << " off the walls";
            // The origin is the foot of the thing, so it has to be at ground height.
            EXPECT_NEAR(p.y, 0, 1e-4f) << n.path;
            (mesh == "lamppost" ? lamps : trees)++;
        }
        if (n.group == "Kerbs") {
            ++kerbs;
            // Its back on a wall's face, its face to the road, its whole length along the wall.
            Vec3 out = n.world.transformVector({0, 0, -1}).normalized();
            // Not normalized, so it keeps the kerb's length and t is a fraction of it. A kerb
            // whose x axis comes out 4 m long is probed at 1.8 m either side of its middle, just
            // short of both ends.
            Vec3 along = n.world.transformVector({1, 0, 0});
            for (float t : {-0.45f, 0.0f, 0.45f}) {
                Vec3 q = p + along * t;
                // Three probes outwards from each point: the point itself touches a wall, 0.1 m
                // out has left the walls, and 0.5 m out is open road. A kerb turned back to front
                // fails the second, one facing the outside of the lot the third.
                EXPECT_TRUE(inWall(q.x, q.z, 0.01f)) << n.path << " at " << t;
                EXPECT_FALSE(inWall(q.x + out.x * 0.1f, q.z + out.z * 0.1f, 0)) << n.path << " points into the wall";
                EXPECT_TRUE(onRoad(q.x + out.x * 0.5f, q.z + out.z * 0.5f)) << n.path << " does not face the road";
            }
        }
    }
    // Without these minimums the loop would pass on a level with no lamps or kerbs at all.
    EXPECT_GE(lamps, 2u);
    EXPECT_GE(kerbs, 4u) << "the walls round the lot and the island's three open sides";
    // Islands of containers need carry no plants, so no tree is asked for there. The std::string
    // makes this a comparison of text, not of pointers.
    if (std::string(look().island) != "containers") {
        EXPECT_GE(trees, 1u) << "the island is planted";
    }
}

TEST_P(EveryLook, TheFarGroundReachesTheHorizonAndTheSkylineStandsClearOfTheLot) {
    LevelMap map = parse(kLot);
    CourseLayout course = LevelGeometry(map).layout();
    json level = LevelSceneGenerator::describe(map, look());
    std::vector<Node> all = nodes(level);
    // Half the diagonal, the distance from the middle to a corner. This lot is 10 by 10 cells of 3
    // m, so 30 m by 30 m, and the corner lies about 21.2 m out.
    const float corner = std::hypot(course.maxX - course.minX, course.maxZ - course.minZ) / 2;
    bool far = false;
    std::set<std::string> sectors;
    for (const Node& n : all) {
        if (n.group != "Surroundings" || !n.has("MeshRenderer")) continue;
        const json& fields = n.component("MeshRenderer")->at("fields");
        // The default of true makes a missing field fail: the scenery has to switch its shadows
        // off explicitly.
        EXPECT_FALSE(fields.value("castShadows", true)) << n.path << ": no shadow of it ever falls in the lot";
        // The length of the transformed unit x axis is the object's scale in the world, which is
        // the radius of a mesh modelled with radius 1.
        float radius = n.world.transformVector({1, 0, 0}).length();
        if (n.path == "/Surroundings/Far ground") {
            far = true;
            EXPECT_LT(n.origin().y, 0) << "under the lot's ground";
            EXPECT_GT(radius, 1000) << "past the camera's far plane";
        } else if (n.path.rfind("/Surroundings/Skyline/", 0) == 0) {
            std::string mesh = fields.value("mesh", "");
            // The number of sectors seen so far is the number expected next, so the pieces must
            // come in order from _0. The third must end in _2, and a repeated piece fails because
            // the set has already grown past it.
            EXPECT_EQ(mesh, std::string(look().skyline) + "_" + std::to_string(sectors.size()));
            EXPECT_NE(MeshLibrary::find(mesh), nullptr) << mesh;
            sectors.insert(mesh);
            // The mesh's own radius times its scale, less a tenth for things standing nearer than
            // the ring. For this lot that has to be more than about 31.2 m.
            EXPECT_GT(radius * kSkylineRadius * 0.9f, corner + 10) << "the skyline's nearest things stand clear of the lot's corners";
        }
    }
    EXPECT_TRUE(far);
    EXPECT_EQ(sectors.size(), kSkylineSectors) << "the whole ring, in its eighths";
}

TEST_P(EveryLook, BringsItsLightWithTheLevel) {
    LevelMap map = parse(kLot);
    json level = LevelSceneGenerator::describe(map, look());
    const json* found = nullptr;
    for (const json& c : level["children"])
        if (c.value("name", "") == "Look") found = &c;
    // A look whose light is not an object brings none, and then the level must have no "Look"
    // child at all.
    if (!look().light.is_object()) {
        EXPECT_EQ(found, nullptr) << "the plain look keeps the renderer's own light";
        return;
    }
    // Fatal, because the next line dereferences the pointer.
    ASSERT_NE(found, nullptr);
    const json& component = (*found)["components"][0];
    EXPECT_EQ(component["type"], "SceneLook");
    EXPECT_EQ(component["fields"], look().light);
}

// The chase camera starts behind the car: no tree of the planted islands and no lamp post may
// stand over that ground in any shipped level, or the first thing the player sees is its trunk.
TEST(ShippedLevelDressing, NothingTallStandsBetweenTheStartingCameraAndTheCar) {
    const LotLook& look = *LotLooks::find("desert"); // palms: the tallest, thinnest trunks
    size_t trees = 0, lamps = 0;
    for (int n = 1; n <= 60; ++n) {
        char file[32];
        std::snprintf(file, sizeof file, "levels/level%02d.txt", n);
        ParseResult r = LevelParser::parseFile(std::string(KB_CONTENT_DIR) + "/" + file, file);
        // Fatal, so the first level that cannot be read ends the whole test; the later numbers are
        // not tried.
        ASSERT_TRUE(r.ok()) << file;
        const Pose spawn = LevelGeometry(r.map).layout().spawn;
        const json level = LevelSceneGenerator::describe(r.map, look);
        for (const Node& node : nodes(level)) {
            if (!node.has("MeshRenderer")) continue;
            bool lamp = node.component("MeshRenderer")->at("fields").value("mesh", "") == "lamppost";
            if (node.group != "Planting" && !lamp) continue;
            ++(lamp ? lamps : trees);
            Vec3 p = node.origin();
            float dx = p.x - spawn.x, dz = p.z - spawn.z;
            // The offset from the spawn, turned into the car's own axes: along is positive ahead,
            // aside is to its right. For a car facing north (fx 0, fz 1), a lamp 2 m east and 5 m
            // south gives along -5 and aside 2.
            float along = dx * spawn.fx() + dz * spawn.fz(), aside = dx * spawn.fz() - dz * spawn.fx();
            // The kept-free strip runs from 1 m ahead of the spawn to 12 m behind it, 3.5 m to
            // either side. The lamp 5 m behind and 2 m aside would be in it and fail.
            EXPECT_FALSE(along < 1 && along > -12 && std::abs(aside) < 3.5f)
                << "level " << n << ": " << node.path << " stands " << -along << " m behind the car, " << aside << " m aside";
        }
    }
    // Both counts run over all sixty levels, so a single level may lack trees or lamps, but the
    // check above cannot pass for want of anything to look at.
    EXPECT_GT(trees, 0u) << "the levels have planted islands at all";
    EXPECT_GT(lamps, 0u) << "and lamp posts";
}

// The look's name becomes the test's name as it is, so it may hold only what GoogleTest accepts
// there: letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Looks, EveryLook, ::testing::ValuesIn(LotLooks::names()),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

TEST(Looks, NoTwoLooksShareTheirLightOrTheirSurroundings) {
    std::vector<std::string> names = LotLooks::names();
    ASSERT_GE(names.size(), 11u) << "the plain look and one for each of the ten gameplay scenes";
    // Each pair is compared once; eleven looks make 55 pairs.
    for (size_t i = 0; i < names.size(); ++i)
        for (size_t j = i + 1; j < names.size(); ++j) {
            const LotLook &a = *LotLooks::find(names[i]), &b = *LotLooks::find(names[j]);
            EXPECT_NE(a.light, b.light) << a.name << " and " << b.name;
            // One difference in skyline, ground, wall or skyline height is enough to tell two
            // looks apart. The left sides are made strings so that the text is compared and not
            // the addresses.
            bool sameWorld = std::string(a.skyline) == b.skyline && std::string(a.ground) == b.ground &&
                             std::string(a.wall) == b.wall && a.skylineY == b.skylineY;
            EXPECT_FALSE(sameWorld) << a.name << " and " << b.name << " stand in the same surroundings";
        }
    EXPECT_EQ(LotLooks::find("moonbase"), nullptr);
    // The same object, not merely an equal one.
    EXPECT_EQ(&LotLooks::plain(), LotLooks::find("plain"));
}

// Stall lines either side of the bay wherever the road beside it is free: none where a wall or
// the spawn is beside it.
TEST(Stalls, LineTheFreeRoadBesideTheBay) {
    struct Case {
        const char* what;
        std::string map;
        size_t lines;
    };
    // The first lot has three free columns west of the bay and four east, yet three lines a side
    // are expected. In the second only columns 3 and 4 are free beside both bay rows, which gives
    // 2. In the third the spawn rules out the east side and leaves the west's 3.
    const Case cases[] = {
        {"free road both sides: three stalls each", kLot, 6},
        {"a wall on one side, two free stalls on the other",
         mapText({"########", "##P..###", "##P....#", "#......#", "#......#", "#...^..#", "#......#", "########"}), 2},
        {"the spawn beside the bay stops the row",
         mapText({"#########", "#...P...#", "#...P<..#", "#.......#", "#.......#", "#########"}), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelMap map = parse(c.map);
        // No look is given here: the stall lines belong to the plain level too.
        json level = LevelSceneGenerator::describe(map);
        const json* stalls = nullptr;
        for (const json& g : level["children"])
            if (g.value("name", "") == "Stalls") stalls = &g;
        ASSERT_NE(stalls, nullptr);
        EXPECT_EQ((*stalls)["children"].size(), c.lines);
        for (const json& line : (*stalls)["children"]) EXPECT_EQ(line["components"][0]["fields"]["mesh"], "marking");
    }
}

// The fixture supplies the content folder the level is written to and the log the warnings are
// read from.
class UnknownLook : public test::SceneFixture {};

TEST_F(UnknownLook, IsLoggedAndThePlainLookStandsIn) {
    m_content.write("levels/level05.txt", kLot);
    std::string error;
    json level = LevelSceneGenerator::generate({{"file", "levels/level05.txt"}, {"look", "moonbase"}}, m_content.path(), error);
    ASSERT_TRUE(error.empty()) << error;
    EXPECT_TRUE(m_log.contains("warning: levels/level05.txt: there is no look \"moonbase\"; the plain look stands in"));
    // Falling back must give exactly the description made without naming a look, not just one that
    // loads.
    EXPECT_EQ(level, LevelSceneGenerator::describe(parse(kLot)));
    // Cleared so that the second warning has to come from the second call.
    m_log.clear();
    // A look of the wrong type is treated like an unknown name. The message shows the string in
    // quotes and the number bare.
    level = LevelSceneGenerator::generate({{"file", "levels/level05.txt"}, {"look", 7}}, m_content.path(), error);
    EXPECT_TRUE(m_log.contains("warning: levels/level05.txt: there is no look 7; the plain look stands in"));
    EXPECT_EQ(level, LevelSceneGenerator::describe(parse(kLot)));
}

} // namespace
