#include "LevelSceneGenerator.h"

#include "LevelGeometry.h"
#include "LevelInfo.h"
#include "LevelParser.h"
#include "LevelSceneJson.h"
#include "LotDressing.h"
#include "LevelValidator.h"

#include "engine/core/Assets.h"
#include "engine/core/Log.h"
#include "engine/core/SceneFile.h"

#include <cmath>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace kb::game {

namespace {

// Levels generated so far, by the path of their map file and their look, with the bytes they were made from: a
// scene loaded again (a retry, the next level in the same scene) reads its maps but parses, checks
// and describes again only a map whose bytes changed. Engines on other threads (the levels check)
// share it.
struct CachedLevel {
    std::string bytes;
    std::shared_ptr<const nlohmann::json> description;
};
std::mutex& levelCacheMutex() {
    static std::mutex m;
    return m;
}
std::unordered_map<std::string, CachedLevel>& levelCache() {
    static std::unordered_map<std::string, CachedLevel> cache;
    return cache;
}

using nlohmann::json;
using namespace scenejson;

constexpr const char* kGroundColour = "#3c4148";
constexpr const char* kWallColour = "#9aa0a8";
constexpr const char* kBarrierColour = "#d8402b";
constexpr const char* kConeColour = "#ff7f1e";
constexpr const char* kCoinColour = "#ffc83d";
constexpr const char* kFuelColour = "#2fa84f";
constexpr const char* kBayColour = "#2e6fd8";
constexpr const char* kReverseBayColour = "#a347c8";
constexpr const char* kOutlineColour = "#ffffff";
constexpr const char* kStopLineColour = "#ffd23f";
constexpr const char* kGateColour = "#f4d03f";

constexpr float kMarkingWidth = 0.15f;
constexpr float kCoinHeight = 1.0f, kFuelHeight = 0.6f;
constexpr float kCheckpointLift = 1.0f; // a restarted car stands 1 m up, as on the spawn
constexpr float kPostSize = 0.3f;

// Design sizes of the meshes that are not unit shapes (engine/render/MeshLibrary.h).
constexpr float kBarrierMeshLength = 3.0f, kBarrierMeshHeight = 0.9f, kBarrierMeshDepth = 0.6f;
constexpr float kConeMeshHeight = 0.75f;

json markings(const LevelMap& map, const LevelGeometry& geo, const CourseLayout& course, const char* colour) {
    json lines = json::array();
    auto add = [&](Point2 a, Point2 b, bool alongX) {
        float len = (alongX ? std::abs(b.x - a.x) : std::abs(b.z - a.z)) + LevelGeometry::kCellMetres - 1.0f;
        float mx = (a.x + b.x) / 2, mz = (a.z + b.z) / 2;
        lines.push_back(meshObject("Line " + std::to_string(lines.size()), "laneline", colour, mx, 0, mz,
                                   alongX ? len : kMarkingWidth, 1, alongX ? kMarkingWidth : len));
    };
    auto road = [&](int c, int r) { return map.drivable(c, r); };
    // One line down the middle of every lane one or two cells wide and at least two cells long.
    for (int width = 1; width <= 2; ++width) {
        for (int r = 0; r + width <= map.rows(); ++r) { // lanes running east-west
            int c = 0;
            while (c < map.cols()) {
                auto lane = [&](int cc) {
                    for (int k = 0; k < width; ++k)
                        if (!road(cc, r + k)) return false;
                    return !road(cc, r - 1) && !road(cc, r + width);
                };
                if (!lane(c)) {
                    ++c;
                    continue;
                }
                int c0 = c;
                while (c < map.cols() && lane(c)) ++c;
                if (c - c0 < 2) continue;
                Point2 a = geo.cellCentre({c0, r}), b = geo.cellCentre({c - 1, r + width - 1});
                if (width == 1) add(a, {b.x, a.z}, true);
                else add({a.x, (a.z + b.z) / 2}, {b.x, (a.z + b.z) / 2}, true);
            }
        }
        for (int c = 0; c + width <= map.cols(); ++c) { // lanes running north-south
            int r = 0;
            while (r < map.rows()) {
                auto lane = [&](int rr) {
                    for (int k = 0; k < width; ++k)
                        if (!road(c + k, rr)) return false;
                    return !road(c - 1, rr) && !road(c + width, rr);
                };
                if (!lane(r)) {
                    ++r;
                    continue;
                }
                int r0 = r;
                while (r < map.rows() && lane(r)) ++r;
                if (r - r0 < 2) continue;
                Point2 a = geo.cellCentre({c, r0}), b = geo.cellCentre({c + width - 1, r - 1});
                if (width == 1) add(a, {a.x, b.z}, false);
                else add({(a.x + b.x) / 2, a.z}, {(a.x + b.x) / 2, b.z}, false);
            }
        }
    }
    // The start line, behind the longest car standing on the spawn.
    const Pose& s = course.spawn;
    float back = 2.9f;
    json start = meshObject("Start", "marking", colour, s.x - s.fx() * back, 0, s.z - s.fz() * back,
                            LevelGeometry::kCellMetres - 0.4f, 1, 0.3f);
    start["rotation"] = json::array({0, 0, 0});
    start["rotation"][1] = degrees(s.heading);
    lines.push_back(start);
    return {{"name", "Markings"}, {"children", lines}};
}

json barriers(const CourseLayout& course) {
    json children = json::array();
    int walls = 0, blocks = 0, cones = 0;
    for (const auto& o : course.obstacles) {
        if (o.kind == Ground::ParkedCar) continue; // parkedCars() builds those
        const char* mesh = "wall";
        const char* colour = kWallColour;
        std::string name;
        if (o.kind == Ground::Wall) name = "Wall " + std::to_string(walls++);
        else if (o.kind == Ground::Barrier) {
            name = "Barrier " + std::to_string(blocks++);
            mesh = "barrier";
            colour = kBarrierColour;
        } else {
            name = "Cone " + std::to_string(cones++);
            mesh = "cone";
            colour = kConeColour;
        }
        float sx = 2 * o.box.extentX(), sz = 2 * o.box.extentZ();
        // The meshes stand on their base; walls are unit blocks, barriers and cones have a size of their own.
        float fx = sx, fy = o.height, fz = sz;
        if (o.kind == Ground::Barrier) {
            fx = sx / kBarrierMeshLength;
            fy = o.height / kBarrierMeshHeight;
            fz = sz / kBarrierMeshDepth;
        } else if (o.kind == Ground::Cone) {
            fx = fz = 1;
            fy = o.height / kConeMeshHeight;
        }
        children.push_back({{"name", name},
                            {"tag", "Barrier"},
                            {"position", vec(o.box.x, o.height / 2, o.box.z)},
                            {"components", json::array({collider(sx, o.height, sz, 0, 0, 0, false)})},
                            {"children", json::array({meshObject("Mesh", mesh, colour, 0, -o.height / 2, 0, fx, fy, fz)})}});
    }
    return {{"name", "Barriers"}, {"children", children}};
}

// Paints of the cars parked in the lot: the everyday colours of a car park, none of them as bright
// as the player's own car.
constexpr const char* kParkedPaints[] = {"#c9ccd1", "#f2f2ee", "#3a3f47", "#4b3b52", "#2c4a6e", "#8a8f96",
                                         "#1d2126", "#5d6b4e", "#b8a88a", "#44546a"};

// Each a solid box tagged "Barrier" as big as the car, unturned (its size is the world's), with the
// car's mesh turned the way its nose points; the renderer puts the wheels on a car mesh.
json parkedCars(const CourseLayout& course) {
    json children = json::array();
    for (size_t i = 0; i < course.parkedCars.size(); ++i) {
        const ParkedCarLayout& car = course.parkedCars[i];
        const std::string mesh = "car" + std::to_string(car.model);
        const char* paint = kParkedPaints[static_cast<size_t>(car.variant) % std::size(kParkedPaints)];
        json body = meshObject("Body", mesh.c_str(), paint, 0, -car.height / 2, 0, 1, 1, 1);
        body["rotation"] = json::array({0, degrees(car.box.heading), 0});
        children.push_back({{"name", "Parked car " + std::to_string(i)},
                            {"tag", "Barrier"},
                            {"position", vec(car.box.x, car.height / 2, car.box.z)},
                            {"components", json::array({collider(2 * car.box.extentX(), car.height, 2 * car.box.extentZ(), 0, 0, 0, false)})},
                            {"children", json::array({body})}});
    }
    return {{"name", "ParkedCars"}, {"children", children}};
}

// `meshY`: where the mesh sits below the trigger's centre (a can stands on the ground, a coin floats).
json pickups(const std::vector<OrientedBox>& boxes, const char* group, const char* prefix, const char* tag, const char* mesh,
             const char* colour, float height, float spin, float meshY) {
    json children = json::array();
    for (size_t i = 0; i < boxes.size(); ++i) {
        const auto& b = boxes[i];
        float size = 2 * b.halfWidth;
        children.push_back({{"name", std::string(prefix) + " " + std::to_string(i)},
                            {"tag", tag},
                            {"position", vec(b.x, height, b.z)},
                            {"components", json::array({collider(size, size, size, 0, 0, 0, true),
                                                        {{"type", "RoataionScript"}, {"fields", {{"x", 0.0}, {"y", spin}, {"z", 0.0}}}}})},
                            {"children", json::array({meshObject("Mesh", mesh, colour, 0, meshY, 0, 1, 1, 1)})}});
    }
    return {{"name", group}, {"children", children}};
}

// A line across the bay's far end, over the trigger: the car has parked once its leading end
// (its tail, backing in) reaches it.
json stopLine(const BayLayout& bay) {
    const float along = -bay.area.halfLength + (LevelGeometry::kBayTriggerNear + LevelGeometry::kBayTriggerFar) / 2;
    return meshObject("StopLine", "marking", kStopLineColour, 0, 0.01f, along, 2 * bay.area.halfWidth - 0.5f, 1,
                      LevelGeometry::kBayTriggerFar - LevelGeometry::kBayTriggerNear);
}

json parking(const BayLayout& bay) {
    const OrientedBox& a = bay.area;
    float along = -a.halfLength + (LevelGeometry::kBayTriggerNear + LevelGeometry::kBayTriggerFar) / 2;
    float h = 2.0f;
    const char* colour = bay.reverse ? kReverseBayColour : kBayColour;
    json obj = {{"name", "Parking"},
                {"tag", "Finish_Point"},
                {"position", vec(a.x, 0, a.z)},
                {"rotation", json::array({0, degrees(a.heading), 0})},
                {"components", json::array({collider(2 * bay.trigger.halfWidth, h, 2 * bay.trigger.halfLength, 0, h / 2, along, true)})},
                // Both meshes are a 3 x 6 m bay open at their -z end, which faces the bay's open end here.
                {"children", json::array({meshObject("Bay", "bay", colour, 0, 0, 0, 1, 1, 1),
                                          meshObject("Outline", "bayoutline", kOutlineColour, 0, 0, 0, 1, 1, 1),
                                          stopLine(bay)})}};
    return obj;
}

// The level's number, title, hint and grid, for the screens that tell the player about it.
json levelInfo(const LevelMap& map) {
    json fields = {{"number", map.number}, {"title", map.title}, {"cells", overviewCells(map)},
                   {"cellMetres", LevelGeometry::kCellMetres}};
    if (!map.hint.empty()) fields["hint"] = map.hint;
    return {{"type", "LevelInfo"}, {"fields", fields}};
}

json checkpoints(const CourseLayout& course) {
    json children = json::array();
    for (const auto& cp : course.checkpoints) {
        float w = 2 * cp.trigger.halfWidth;
        float postY = LevelGeometry::kGateHeight / 2 - kCheckpointLift; // the trigger's centre
        float postX = w / 2 - kPostSize / 2;
        children.push_back(
            {{"name", std::to_string(cp.number)},
             {"tag", "CheckPoint"},
             {"position", vec(cp.pose.x, kCheckpointLift, cp.pose.z)},
             {"rotation", json::array({0, degrees(cp.pose.heading), 0})},
             {"components", json::array({collider(w, LevelGeometry::kGateHeight, 2 * cp.trigger.halfLength, 0, postY, 0, true)})},
             // The posts stand on the ground, 3 m tall as made.
             {"children", json::array({meshObject("Post L", "gatepost", kGateColour, -postX, -kCheckpointLift, 0, 1, 1, 1),
                                       meshObject("Post R", "gatepost", kGateColour, postX, -kCheckpointLift, 0, 1, 1, 1)})}});
    }
    return {{"name", "CheckPoints"}, {"tag", "CheckPointParent"}, {"children", children}};
}

// A walled 8 x 7 lot: drive north, park.
constexpr const char* kFallbackMap = R"(level: 1
title: Fallback lot
fuel: 0.0003
bay: S
map:
########
#..PP..#
#......#
#......#
#......#
#..^...#
#......#
########
)";

int numberFromFileName(const std::string& file) {
    int n = 0;
    bool any = false;
    for (char ch : file.substr(file.find_last_of('/') == std::string::npos ? 0 : file.find_last_of('/') + 1))
        if (ch >= '0' && ch <= '9') {
            n = n * 10 + (ch - '0');
            any = true;
            if (n > 1000) break;
        }
    return any ? n : 0;
}

} // namespace

json LevelSceneGenerator::describe(const LevelMap& map, const LotLook& look) {
    LevelGeometry geo(map);
    CourseLayout course = geo.layout();
    float gx = course.maxX - course.minX, gz = course.maxZ - course.minZ;
    float groundDepth = 0.5f;
    json ground = {{"name", "Ground"},
                   {"position", vec(0, -groundDepth / 2, 0)},
                   {"components", json::array({collider(gx, groundDepth, gz, 0, 0, 0, false)})},
                   {"children", json::array({meshObject("Mesh", "ground", kGroundColour, 0, groundDepth / 2, 0, gx, 1, gz)})}};
    const Pose& s = course.spawn;
    json spawn = {{"name", "Spawn"},
                  {"tag", "Spawn_Point"},
                  {"position", vec(s.x, 0, s.z)},
                  {"rotation", json::array({0, degrees(s.heading), 0})}};
    json children = json::array({ground, markings(map, geo, course, look.lineColour), barriers(course),
                                 pickups(course.coins, "Coins", "Coin", "coins", "coin", kCoinColour, kCoinHeight, 3.0f, 0),
                                 pickups(course.fuelCans, "Fuel", "Fuel", "fUEL", "fuelcan", kFuelColour, kFuelHeight, 2.0f, -kFuelHeight),
                                 parking(course.bay), spawn});
    if (!course.checkpoints.empty()) children.push_back(checkpoints(course));
    if (!course.parkedCars.empty()) children.push_back(parkedCars(course));
    json level = {{"name", "Level " + std::to_string(map.number)},
                  {"active", false},
                  {"position", json::array({0, 0, 0})},
                  {"components", json::array({levelInfo(map)})},
                  {"children", children}};
    LotDressing::dress(level, map, course, look);
    return level;
}

json LevelSceneGenerator::fallback(int number, const LotLook& look) {
    ParseResult parsed = LevelParser::parse(kFallbackMap, "(fallback lot)");
    json obj = describe(parsed.map, look);
    obj["name"] = "Level " + std::to_string(number);
    return obj;
}

std::shared_ptr<const json> LevelSceneGenerator::generateShared(const json& args, const std::string& contentDir,
                                                                std::string& error) {
    if (!args.is_object() || !args.contains("file") || !args["file"].is_string()) {
        error = "level: expected args {\"file\": \"levels/levelNN.txt\"}";
        return nullptr;
    }
    std::string file = args["file"].get<std::string>();
    if (file.empty() || file[0] == '/' || file.find("..") != std::string::npos) {
        error = "level: the file must be a path inside the content folder, not '" + file + "'";
        return nullptr;
    }
    const LotLook* look = &LotLooks::plain();
    if (args.contains("look")) {
        const json& name = args["look"];
        look = name.is_string() ? LotLooks::find(name.get<std::string>()) : nullptr;
        if (!look) {
            logWarning(file + ": there is no look " + name.dump() + "; the plain look stands in");
            look = &LotLooks::plain();
        }
    }
    const std::string path = contentDir + "/" + file;
    // One map dressed in two looks is two descriptions.
    const std::string key = path + '\n' + look->name;
    // None when it is not a regular file that can be read: the parser then tries it and says why.
    std::optional<std::string> bytes = readRegularFile(path);
    if (bytes) {
        std::lock_guard lock(levelCacheMutex());
        auto it = levelCache().find(key);
        if (it != levelCache().end() && it->second.bytes == *bytes) return it->second.description;
    }
    ParseResult parsed = bytes ? LevelParser::parse(*bytes, file) : LevelParser::parseFile(path, file);
    std::vector<Diagnostic> problems = parsed.errors;
    if (problems.empty()) problems = LevelValidator::validate(parsed.map);
    if (!problems.empty()) {
        for (const auto& d : problems) logError(d.text());
        int number = parsed.map.number >= 1 && parsed.map.number <= 60 ? parsed.map.number : numberFromFileName(file);
        logError(file + ": the level is not usable; an open lot stands in for it");
        return std::make_shared<const json>(fallback(number, *look));
    }
    auto description = std::make_shared<const json>(describe(parsed.map, *look));
    // Only a usable map is kept: a broken one is reported again at every load.
    if (bytes) {
        std::lock_guard lock(levelCacheMutex());
        levelCache()[key] = {std::move(*bytes), description};
    }
    return description;
}

json LevelSceneGenerator::generate(const json& args, const std::string& contentDir, std::string& error) {
    auto d = generateShared(args, contentDir, error);
    return d ? *d : json(nullptr);
}

void registerLevelGenerator() {
    registerClass<LevelInfo>("LevelInfo");
    registerSharedSceneGenerator("level", [](const json& args, const std::string& contentDir, std::string& error) {
        return LevelSceneGenerator::generateShared(args, contentDir, error);
    });
}

} // namespace kb::game
