/*
 * Adds meshes and a light setting to a level's JSON in the colours of one look, working from the
 * cell map and the metric course layout. Surfaces that already exist, the ground and the walls,
 * are found by name and changed in place; the rest is built as named groups and appended to the
 * level's children. Wall faces bordering the road are gathered into runs that feed both kerbs and
 * lamps, while trees, containers and stalls are placed from the course's boxes. Sizes, colours and
 * turns vary by running counts instead of random numbers, so the same input gives the same result.
 */
#include "LotDressing.h"

#include "LevelGeometry.h"
#include "LevelSceneJson.h"

#include "engine/render/MeshLibrary.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace kb::game {

namespace {

using namespace scenejson;

constexpr float kCell = LevelGeometry::kCellMetres;
// Also the length by which kerbs are stretched or cut at corners, so that two kerbs meet there
// without a gap or an overlap.
constexpr float kKerbDepth = 0.2f;
constexpr float kLampInset = 0.35f;    // from the wall's face into the wall
// With the post 0.35 m inside the wall, the lens hangs 1.65 - 0.35 = 1.3 m out from the wall's
// face.
constexpr float kLampReach = 1.65f;    // from the post to the middle of its lens
constexpr float kLampSpacing = 12.0f;  // at least this far apart
constexpr size_t kMostLamps = 24;
constexpr float kPoolRadius = 4.5f;
constexpr float kTreeSpacing = 7.5f;
// The ground the chase camera stands over at the start, behind the car and a little to each
// side: a tree there would stand between the player and the car.
constexpr float kStartViewBehind = 12.0f;
constexpr float kStartViewHalfWidth = 3.5f;
constexpr float kStallLine = 0.12f;
constexpr int kStallsEachSide = 3;
constexpr float kFarRadius = 1500.0f;  // the far ground reaches past the camera's far plane
constexpr float kSkylineMargin = 22.0f; // between the lot's farthest corner and the skyline

// Works on its own copy and addresses the renderer by position, so the object's first component
// must be the one that holds the mesh.
json noShadow(json object) {
    object["components"][0]["fields"]["castShadows"] = false;
    return object;
}

// Gives the group no position, so children are placed in the level's own frame. The callers return
// a group even when it has no children.
json group(const char* name, json children) { return {{"name", name}, {"children", std::move(children)}}; }

// The world direction of a heading on the ground: north is +z.
Point2 towards(Heading h) { return {static_cast<float>(headingDCol(h)), static_cast<float>(-headingDRow(h))}; }

// The yaw (degrees) that turns a mesh's +z to point along `h`.
double yawTo(Heading h) { return degrees(LevelGeometry::headingRadians(h)); }

// The bounds test comes first, so the map is not read for a cell off its edge.
bool isWall(const LevelMap& map, CellPos p) { return map.inside(p.col, p.row) && map.at(p.col, p.row).ground == Ground::Wall; }

// Runs of faces along one side of the walls, cell by cell in a line.
struct FaceRun {
    // The cell from which the run is counted: the west end of a run along East, the north end of
    // one along South.
    CellPos first;
    int cells = 0;
    Heading toRoad = Heading::North;
    Heading along = Heading::East;
};

// A wall cell on the map's edge asks about a neighbour off the map, so `drivable` has to answer
// for such cells too.
bool isFace(const LevelMap& map, CellPos p, Heading h) { return isWall(map, p) && map.drivable(step(p, h)); }

// Finds each run once, from its first cell. A wall cell with road on two sides belongs to two
// runs, one for each heading.
std::vector<FaceRun> faceRuns(const LevelMap& map) {
    std::vector<FaceRun> runs;
    for (Heading h : {Heading::North, Heading::East, Heading::South, Heading::West}) {
        Heading along = (h == Heading::North || h == Heading::South) ? Heading::East : Heading::South;
        for (int r = 0; r < map.rows(); ++r)
            for (int c = 0; c < map.cols(); ++c) {
                CellPos p{c, r};
                // A cell whose predecessor is also a face lies in the middle of a run already
                // counted, so it is skipped.
                if (!isFace(map, p, h) || isFace(map, step(p, opposite(along)), h)) continue;
                // The count starts at 0 and the first step of 0 cells tests `p` itself, so a run
                // has at least one cell. It ends at the map's edge at the latest, since cells
                // outside are not walls.
                FaceRun run{p, 0, h, along};
                while (isFace(map, step(p, along, run.cells), h)) ++run.cells;
                runs.push_back(run);
            }
    }
    return runs;
}

// ---- the ground, the walls, the lines ----------------------------------------------------------

json* childNamed(json& parent, const char* name) {
    // Indexing a missing key on a mutable object would insert a null "children", so its presence
    // is tested first. The pointer returned leads into the array and may dangle once that array
    // grows.
    if (!parent.contains("children")) return nullptr;
    for (json& c : parent["children"])
        if (c.value("name", "") == name) return &c;
    return nullptr;
}

void setMesh(json& meshObj, const char* mesh, const char* colour) {
    json& fields = meshObj["components"][0]["fields"];
    fields["mesh"] = mesh;
    fields["color"] = colour;
}

void dressGround(json& level, const LotLook& look) {
    if (json* ground = childNamed(level, "Ground"))
        if (json* mesh = childNamed(*ground, "Mesh")) setMesh(*mesh, look.ground, look.groundColour);
}

// True only when the box keeps more than 1 cm from all four course edges. A wall touching one edge
// counts as part of the surround, and the margin absorbs rounding.
bool inside(const Obstacle& o, const CourseLayout& course) {
    const float eps = 0.01f;
    return o.box.x - o.box.extentX() > course.minX + eps && o.box.x + o.box.extentX() < course.maxX - eps &&
           o.box.z - o.box.extentZ() > course.minZ + eps && o.box.z + o.box.extentZ() < course.maxZ - eps;
}

// Containers stacked over a wall's footprint, in the wall object's own frame (its middle, height/2 up).
json containers(const Obstacle& o, size_t seed) {
    static const std::array<const char*, 7> kPaint = {"#b8402e", "#2d5fa8", "#2f8a55", "#e08a24", "#8a8f96", "#d8cdb0", "#6e3f75"};
    const bool alongX = o.box.extentX() >= o.box.extentZ();
    const float length = 2 * (alongX ? o.box.extentX() : o.box.extentZ());
    // Rounded, not cut, so that a width a hair under two cells still gives two rows; a thin wall
    // gets one.
    const int across = std::max(1, static_cast<int>(std::lround(2 * (alongX ? o.box.extentZ() : o.box.extentX()) / kCell)));
    json out = json::array();
    for (int row = 0; row < across; ++row) {
        // Centres the rows on the wall: two rows lie at -0.5 and +0.5 cells, three at -1, 0 and
        // +1.
        float offset = (static_cast<float>(row) - static_cast<float>(across - 1) / 2) * kCell;
        float at = -length / 2;
        // The 1 cm slack keeps rounding from leaving a sliver of a container at the end.
        while (at < length / 2 - 0.01f) {
            float piece = std::min(6.0f, length / 2 - at);
            float mid = at + piece / 2;
            // The wall's index and the count so far choose height and paint. For wall 0, k = 0
            // gives a stack of two in paints 0 and 2; with two containers out, k = 6 gives a
            // single one in paint 6.
            size_t k = seed * 7 + out.size() * 3;
            int high = (k % 5 == 0) ? 2 : 1;
            for (int level = 0; level < high; ++level) {
                // The frame's origin is half the wall's height up, so -height/2 puts the lower
                // container on the ground and the next 2.6 m above it.
                json c = meshObject("Container " + std::to_string(out.size()), "container", kPaint[(k + static_cast<size_t>(level) * 2) % kPaint.size()],
                                    alongX ? mid : offset, -o.height / 2 + 2.6f * static_cast<float>(level), alongX ? offset : mid,
                                    piece / 6.0f, 1, 1);
                // Lengths are scaled on the mesh's x, so a wall running along z needs the quarter
                // turn.
                if (!alongX) c["rotation"] = json::array({0, 90, 0});
                out.push_back(c);
            }
            at += piece;
        }
    }
    return out;
}

// Gives each wall the finish of the look: the walls round the course one, those inside it another.
void dressWalls(json& level, const CourseLayout& course, const LotLook& look) {
    json* barriers = childNamed(level, "Barriers");
    if (!barriers) return;
    // Kept in the order of the obstacles, because the number in a wall object's name is its place
    // among the walls alone. The generator's numbering and this filter must stay in step.
    std::vector<const Obstacle*> walls;
    for (const auto& o : course.obstacles)
        if (o.kind == Ground::Wall) walls.push_back(&o);
    for (json& child : (*barriers)["children"]) {
        std::string name = child.value("name", "");
        if (name.rfind("Wall ", 0) != 0) continue;
        // What follows "Wall " must begin with a number: `stoul` throws otherwise. A number beyond
        // the list is passed over.
        size_t index = static_cast<size_t>(std::stoul(name.substr(5)));
        if (index >= walls.size()) continue;
        const Obstacle& o = *walls[index];
        bool island = inside(o, course);
        const char* style = island ? look.island : look.wall;
        if (std::string(style) == "containers") {
            // Replaces all the wall's children, its plain mesh among them; the components on the
            // wall object itself stay.
            child["children"] = containers(o, index);
            continue;
        }
        if (json* mesh = childNamed(child, "Mesh")) setMesh(*mesh, style, island ? look.islandColour : look.wallColour);
    }
}

// ---- kerbs, lamps, trees, stalls ---------------------------------------------------------------

json kerbs(const LevelMap& map, const LevelGeometry& geo, const LotLook& look) {
    json out = json::array();
    for (const FaceRun& run : faceRuns(map)) {
        Point2 n = towards(run.toRoad), t = towards(run.along);
        CellPos last = step(run.first, run.along, run.cells - 1);
        Point2 a = geo.cellCentre(run.first), b = geo.cellCentre(last);
        // From cell centres out to the cells' outer edges, so an unadjusted run is exactly its
        // number of cells long.
        float startX = a.x - t.x * kCell / 2, startZ = a.z - t.z * kCell / 2;
        float endX = b.x + t.x * kCell / 2, endZ = b.z + t.z * kCell / 2;
        // The runs facing north or south turn the corners: round a wall's end they reach over the
        // end's own kerb; where the road turns inside a corner they stop at the other kerb.
        if (run.toRoad == Heading::North || run.toRoad == Heading::South) {
            // `sign` points outwards, -1 at the start and +1 at the end. With road beyond both
            // ends a run grows by 0.4 m in all; between two inside corners it shrinks by 0.4 m.
            // East and west runs stay as they are, or both kerbs would claim the corner.
            auto adjust = [&](CellPos beyond, float sign, float& x, float& z) {
                float by = 0;
                if (map.drivable(beyond)) by = kKerbDepth;
                else if (isWall(map, beyond) && !map.drivable(step(beyond, run.toRoad))) by = -kKerbDepth;
                x += t.x * sign * by;
                z += t.z * sign * by;
            };
            adjust(step(run.first, opposite(run.along)), -1, startX, startZ);
            adjust(step(last, run.along), 1, endX, endZ);
        }
        float length = std::hypot(endX - startX, endZ - startZ);
        // The middle of the run, moved half a cell towards the road, which puts it on the wall's
        // face.
        float x = (startX + endX) / 2 + n.x * kCell / 2, z = (startZ + endZ) / 2 + n.z * kCell / 2;
        // The kerb's face is its -z: turn its +z away from the road.
        json k = meshObject("Kerb " + std::to_string(out.size()), look.kerb, look.kerbColour, x, 0, z, length, 1, 1);
        k["rotation"] = json::array({0, yawTo(opposite(run.toRoad)), 0});
        out.push_back(noShadow(k));
    }
    return group("Kerbs", out);
}

struct LampSpot {
    float x, z;
    Heading toRoad;
};

// On the walls round the course, never on those inside it, which are planted instead.
bool inStartView(const Pose& spawn, float x, float z) {
    // Splits the offset into metres ahead of the car and to its right. With the car at the origin
    // facing +z, (3, -5) is in view, being 5 m behind and 3 m aside, while (3, 2) is too far
    // ahead.
    float dx = x - spawn.x, dz = z - spawn.z;
    float along = dx * spawn.fx() + dz * spawn.fz(), aside = dx * spawn.fz() - dz * spawn.fx();
    return along < 1 && along > -kStartViewBehind && std::abs(aside) < kStartViewHalfWidth;
}

// Takes spots greedily, cell by cell. The spacing is checked against all spots chosen so far, not
// just those of the same run, so lamps near a corner or on facing walls also keep apart.
std::vector<LampSpot> lampSpots(const LevelMap& map, const LevelGeometry& geo, const CourseLayout& course) {
    std::vector<LampSpot> spots;
    auto onIsland = [&](Point2 c) {
        return std::any_of(course.obstacles.begin(), course.obstacles.end(),
                           [&](const Obstacle& o) { return o.kind == Ground::Wall && inside(o, course) && o.box.contains(c.x, c.z); });
    };
    for (const FaceRun& run : faceRuns(map))
        for (int i = 0; i < run.cells; ++i) {
            Point2 c = geo.cellCentre(step(run.first, run.along, i)), n = towards(run.toRoad);
            if (onIsland(c)) continue;
            LampSpot s{c.x + n.x * (kCell / 2 - kLampInset), c.z + n.z * (kCell / 2 - kLampInset), run.toRoad};
            if (inStartView(course.spawn, s.x, s.z)) continue;
            bool clear = std::all_of(spots.begin(), spots.end(),
                                     [&](const LampSpot& o) { return std::hypot(o.x - s.x, o.z - s.z) >= kLampSpacing; });
            // The cap is spent in the order of `faceRuns`, so walls facing north are served first.
            if (clear && spots.size() < kMostLamps) spots.push_back(s);
        }
    return spots;
}

// The lamp colour dimmed by its glow. Dusk has 1, 0.78, 0.48 and a glow of 0.8, so each is
// multiplied by 0.44, giving 112, 88 and 54, or #705836.
std::string poolColour(const LotLook& look) {
    const json& light = look.light;
    float glow = light.is_object() ? light.value("lampGlow", 0.0f) : 0.0f;
    std::array<float, 3> c{1, 0.82f, 0.55f};
    // The light is const here, and indexing a missing key on a const object is undefined, hence
    // the test.
    if (light.is_object() && light.contains("lampColor"))
        for (size_t i = 0; i < 3; ++i) c[i] = light["lampColor"][i].get<float>();
    // Exactly "#", six digits and the terminator. The clamp below holds each channel to 0..255, so
    // two digits are enough.
    char hex[8];
    auto byte = [&](float v) { return static_cast<int>(std::lround(std::clamp(v * glow * 0.55f, 0.0f, 1.0f) * 255)); };
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", byte(c[0]), byte(c[1]), byte(c[2]));
    return hex;
}

json lamps(const std::vector<LampSpot>& spots, const LotLook& look) {
    json out = json::array();
    const std::string pool = poolColour(look);
    for (size_t i = 0; i < spots.size(); ++i) {
        const LampSpot& s = spots[i];
        json lamp = meshObject("Lamp " + std::to_string(i), "lamppost", look.lampColour, s.x, 0, s.z, 1, 1, 1);
        lamp["rotation"] = json::array({0, yawTo(s.toRoad), 0});
        out.push_back(lamp);
        if (look.lampsLit) {
            // Under the lens, on the road.
            Point2 n = towards(s.toRoad);
            out.push_back(noShadow(meshObject("Pool " + std::to_string(i), "lightpool", pool.c_str(), s.x + n.x * kLampReach, 0,
                                              s.z + n.z * kLampReach, kPoolRadius, 1, kPoolRadius)));
        }
    }
    return group("Lamps", out);
}

json planting(const CourseLayout& course, const LotLook& look) {
    json out = json::array();
    if (std::string(look.island) == "containers") return group("Planting", out);
    for (const auto& o : course.obstacles) {
        if (o.kind != Ground::Wall || !inside(o, course)) continue;
        const bool alongX = o.box.extentX() >= o.box.extentZ();
        const float length = 2 * (alongX ? o.box.extentX() : o.box.extentZ());
        const float width = 2 * (alongX ? o.box.extentZ() : o.box.extentX());
        int rows = std::max(1, static_cast<int>(std::lround(width / kCell)));
        // Cut down, so neighbouring trees in a row stand at least kTreeSpacing apart, and a
        // shorter island still gets one tree. A 20 m island gets two, 5 m either side of its
        // middle.
        int count = std::max(1, static_cast<int>(length / kTreeSpacing));
        for (int r = 0; r < rows; ++r)
            for (int i = 0; i < count; ++i) {
                float along = (static_cast<float>(i) + 0.5f) * length / static_cast<float>(count) - length / 2;
                float acrossAt = (static_cast<float>(r) - static_cast<float>(rows - 1) / 2) * kCell;
                float x = o.box.x + (alongX ? along : acrossAt), z = o.box.z + (alongX ? acrossAt : along);
                if (inStartView(course.spawn, x, z)) continue;
                // Cycles through sizes 0.9, 1.0 and 1.1. The count is of trees placed, so one
                // skipped for the start view does not advance it.
                float size = 0.9f + 0.2f * static_cast<float>((out.size() * 7) % 3) / 2.0f;
                json t = meshObject("Tree " + std::to_string(out.size()), look.tree, look.treeColour, x, 0, z, size, size, size);
                t["rotation"] = json::array({0, static_cast<double>((out.size() * 67) % 360), 0});
                out.push_back(t);
            }
    }
    return group("Planting", out);
}

// Coins do not stop a stall, since its lines are flat paint; any other item does.
bool plainRoad(const LevelMap& map, CellPos p) {
    if (!map.drivable(p)) return false;
    Item item = map.at(p.col, p.row).item;
    return item == Item::None || item == Item::Coin;
}

json stalls(const LevelMap& map, const CourseLayout& course, const LotLook& look) {
    json out = json::array();
    auto bay = map.cellsWith(Item::Bay);
    if (bay.size() != 2) return group("Stalls", out);
    const OrientedBox& a = course.bay.area;
    // Across the bay (its right-hand side, looking in), in cells and in metres.
    Heading into = opposite(map.bayOpening);
    // Adding 1 is a right turn only while the headings are numbered clockwise.
    Heading right = static_cast<Heading>((static_cast<int>(into) + 1) % 4);
    Point2 r = towards(right);
    for (int side : {-1, 1}) {
        Heading way = side > 0 ? right : opposite(right);
        for (int k = 1; k <= kStallsEachSide; ++k) {
            // Both cells of the stall must be free. The first blocked one ends that side, so
            // stalls never continue beyond a gap.
            if (!plainRoad(map, step(bay[0], way, k)) || !plainRoad(map, step(bay[1], way, k))) break;
            // The far edge of stall k, less half a line, so the paint ends on the cell's boundary.
            // For k = 1 that is 1.5 cells minus 0.06 m from the bay's middle.
            float off = static_cast<float>(side) * (static_cast<float>(k) * kCell + kCell / 2 - kStallLine / 2);
            json line = meshObject("Line " + std::to_string(out.size()), "marking", look.lineColour, a.x + r.x * off, 0, a.z + r.z * off,
                                   kStallLine, 1, 2 * a.halfLength);
            line["rotation"] = json::array({0, degrees(a.heading), 0});
            out.push_back(line);
        }
    }
    return group("Stalls", out);
}

// ---- what lies round the lot -------------------------------------------------------------------

json surroundings(const CourseLayout& course, const LotLook& look) {
    float halfX = (course.maxX - course.minX) / 2, halfZ = (course.maxZ - course.minZ) / 2;
    // A scale, not a radius: half sizes of 30 and 40 m give a corner at 50 m, so the skyline
    // stands at 72 m. Everything here is centred on the level's origin, so the course must be too.
    float ring = (std::hypot(halfX, halfZ) + kSkylineMargin) / kSkylineRadius;
    json out = json::array();
    out.push_back(noShadow(meshObject("Far ground", look.farGround, look.farColour, 0, look.farY, 0, kFarRadius, 1, kFarRadius)));
    // The skyline in its eighths (engine/render/MeshLibrary.h), under one object that sizes the ring.
    json sectors = json::array();
    for (size_t k = 0; k < kSkylineSectors; ++k) {
        std::string mesh = std::string(look.skyline) + "_" + std::to_string(k);
        json r = renderer(mesh.c_str(), look.skylineColour);
        r["fields"]["castShadows"] = false;
        sectors.push_back({{"name", "Sector " + std::to_string(k)}, {"components", json::array({r})}});
    }
    out.push_back({{"name", "Skyline"}, {"position", vec(0, look.skylineY, 0)}, {"scale", vec(ring, 1, ring)}, {"children", sectors}});
    // Of the looks in the table only the rooftop, at -36, passes this; the harbour's water at -1.6
    // does not.
    if (look.farY < -5) {
        // A lot on a roof: the building under it, down to the streets.
        float depth = -look.farY;
        out.push_back(noShadow(meshObject("Building", "wall", look.wallColour, 0, look.farY, 0, 2 * halfX, depth, 2 * halfZ)));
    }
    return group("Surroundings", out);
}

} // namespace

// Call it once for each level: the groups are appended without looking for earlier ones, so a
// second call would add them again.
void LotDressing::dress(nlohmann::json& level, const LevelMap& map, const CourseLayout& course, const LotLook& look) {
    LevelGeometry geo(map);
    dressGround(level, look);
    dressWalls(level, course, look);
    json& children = level["children"];
    std::vector<LampSpot> spots = lampSpots(map, geo, course);
    children.push_back(kerbs(map, geo, look));
    children.push_back(lamps(spots, look));
    children.push_back(planting(course, look));
    children.push_back(stalls(map, course, look));
    children.push_back(surroundings(course, look));
    // The plain look's light is null, not an object, so that level gets no "Look" child.
    if (look.light.is_object())
        children.push_back({{"name", "Look"}, {"components", json::array({{{"type", "SceneLook"}, {"fields", look.light}}})}});
}

} // namespace kb::game
