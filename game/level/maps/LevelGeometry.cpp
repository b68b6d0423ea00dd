/*
 * Turns a grid of map cells into boxes and poses in metres. load() parses a file, validates the
 * map and calls layout(), which takes the fixed things from obstacles() and parkedCars() and the
 * gates, bay cells and stops from LevelRoutes. The object keeps only a reference to the map, so
 * the map must outlive it. Headings run clockwise from north throughout, so the sine of a heading
 * gives x and its cosine gives z.
 */
#include "LevelGeometry.h"

#include "LevelParser.h"
#include "LevelValidator.h"
#include "ParkedCars.h"

#include "vehicle/CarSpec.h"

#include <cmath>

namespace kb::game {

// The car's leading end goes to the middle of the trigger strip: -3 + 5.55 = 2.55 m past the bay's
// middle. A 4 m car therefore has its own middle 0.55 m past it. Reverse parking turns only the
// heading, since the same space is filled either way.
Pose BayLayout::parked(float length) const {
    // Along the bay from its middle: the open end is at -halfLength.
    float lead = -area.halfLength + (LevelGeometry::kBayTriggerNear + LevelGeometry::kBayTriggerFar) / 2;
    float along = lead - length / 2;
    Pose p{area.x + std::sin(area.heading) * along, area.z + std::cos(area.heading) * along, area.heading};
    if (reverse) p.heading = wrapAngle(area.heading + kPi);
    return p;
}

LevelGeometry::LevelGeometry(const LevelMap& map) : m_map(map) {}

// With 10 columns, column 0 lies at (0.5 - 5) * 3 = -13.5 m and column 9 at +13.5 m. Rows count
// southwards while z grows northwards, so the row is subtracted.
Point2 LevelGeometry::cellCentre(CellPos p) const {
    return {(static_cast<float>(p.col) + 0.5f - static_cast<float>(m_map.cols()) / 2) * kCellMetres,
            (static_cast<float>(m_map.rows()) / 2 - static_cast<float>(p.row) - 0.5f) * kCellMetres};
}

float LevelGeometry::headingRadians(Heading h) {
    switch (h) {
    case Heading::North: return 0;
    case Heading::East: return kPi / 2;
    case Heading::South: return kPi;
    case Heading::West: return -kPi / 2;
    }
    // Reached only by a value outside the enum.
    return 0;
}

// Greedy merge in reading order: the first free cell grows east, then south, and its cells are
// marked used. Walls and barriers have separate passes because their heights differ. A row "###"
// above "#.#" gives one box of 9 by 3 m and two of 3 by 3 m.
std::vector<Obstacle> LevelGeometry::obstacles() const {
    std::vector<Obstacle> out;
    int cols = m_map.cols(), rows = m_map.rows();
    std::vector<char> used(static_cast<size_t>(cols * rows), 0);
    auto idx = [&](int c, int r) { return static_cast<size_t>(r * cols + c); };
    for (Ground kind : {Ground::Wall, Ground::Barrier}) {
        float height = kind == Ground::Wall ? kWallHeight : kBarrierHeight;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                if (used[idx(c, r)] || m_map.at(c, r).ground != kind) continue;
                // Widest run to the east, then as many rows down as repeat it exactly.
                int c1 = c;
                while (c1 + 1 < cols && !used[idx(c1 + 1, r)] && m_map.at(c1 + 1, r).ground == kind) ++c1;
                int r1 = r;
                // A cell already used ends the growth too, so no two rectangles share a cell.
                auto rowMatches = [&](int rr) {
                    for (int cc = c; cc <= c1; ++cc)
                        if (used[idx(cc, rr)] || m_map.at(cc, rr).ground != kind) return false;
                    return true;
                };
                while (r1 + 1 < rows && rowMatches(r1 + 1)) ++r1;
                for (int rr = r; rr <= r1; ++rr)
                    for (int cc = c; cc <= c1; ++cc) used[idx(cc, rr)] = 1;
                Point2 a = cellCentre({c, r}), b = cellCentre({c1, r1});
                // Cell centres are half a cell inside the rectangle's edges.
                float h = kCellMetres / 2;
                // Row r is north of row r1: a.z > b.z.
                out.push_back({OrientedBox::aligned(a.x - h, b.z - h, b.x + h, a.z + h), height, kind});
            }
    }
    // Cones are not merged: each fills only 0.8 m of its 3 m cell, and cars may pass in the space
    // left around it.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c)
            if (m_map.at(c, r).ground == Ground::Cone) {
                Point2 p = cellCentre({c, r});
                out.push_back({OrientedBox{p.x, p.z, 0, kConeSize / 2, kConeSize / 2}, kConeHeight, Ground::Cone});
            }
    return out;
}

std::vector<ParkedCarLayout> LevelGeometry::parkedCars() const {
    std::vector<ParkedCarLayout> out;
    const Heading into = bayInto(m_map);
    const float axis = headingRadians(into);
    // Unit vectors of the bay's frame; for a bay entered northwards, along is (0, 1) and right is
    // (1, 0). Stall shifts are worked out in this frame and turned into x and z at the end.
    const Point2 along{std::sin(axis), std::cos(axis)}, right{std::cos(axis), -std::sin(axis)};
    std::vector<CellPos> bay = LevelRoutes(m_map).bayCells();
    for (const ParkedStall& s : parkedStalls(m_map)) {
        // The same stall of the same level always holds the same car, facing the same way.
        uint32_t h = static_cast<uint32_t>(s.near.col) * 73856093u ^ static_cast<uint32_t>(s.near.row) * 19349663u ^
                     static_cast<uint32_t>(m_map.number) * 83492791u;
        // Mixes the high bits down, since the model, paint and nose direction are read from
        // different parts of h. Unsigned arithmetic wraps, so the result is the same on every run.
        h ^= h >> 13;
        h *= 0x5bd1e995u;
        h ^= h >> 15;
        ParkedCarLayout car;
        car.model = static_cast<int>(h % vehicle::kCarSpecs.size());
        car.variant = static_cast<int>((h >> 8) % 1024);
        const bool noseOut = ((h >> 4) & 1u) != 0;
        const vehicle::CarSpec& spec = vehicle::kCarSpecs[static_cast<size_t>(car.model)];
        car.height = spec.height;
        Point2 a = cellCentre(s.near), b = cellCentre(s.far);
        Point2 c{(a.x + b.x) / 2, (a.z + b.z) / 2};
        // An end is open when the cell just beyond it can be driven on. With both ends open or
        // both closed the car stays in the middle.
        const bool nearOpen = m_map.drivable(step(s.near, m_map.bayOpening)), farOpen = m_map.drivable(step(s.far, into));
        float shift = 0; // along the stall, towards its far end
        // A stall is two cells long, so its half length is one cell. A 4 m car can move 3 - 2 -
        // 0.5 = 0.5 m, which leaves the end gap of 0.5 m.
        const float slack = kCellMetres - spec.length / 2 - kParkedEndGap;
        if (nearOpen && !farOpen) shift = slack;
        else if (farOpen && !nearOpen) shift = -slack;
        float across = 0; // to the right, looking into the bay
        if (s.besideBay != 0 && m_map.bayGap > 0 && bay.size() == 2) {
            // Its inner side at half the gap from the bay's middle line, never further out than its stall's middle.
            Point2 bayMid = cellCentre(bay[0]);
            // Signed distance of the stall's middle from the bay's middle line. Either bay cell
            // would serve as the origin, because both lie on that line.
            float now = (c.x - bayMid.x) * right.x + (c.z - bayMid.z) * right.z;
            // For a gap of 2.6 m and a car 1.8 m wide, the car's middle belongs 1.3 + 0.9 = 2.2 m
            // out; a stall at 3 m moves it 0.8 m inwards. A gap of 5 m would ask for 3.4 m and is
            // held at 3 m.
            float wanted = static_cast<float>(s.besideBay) * std::min(std::fabs(now), m_map.bayGap / 2 + spec.width / 2);
            across = wanted - now;
        }
        car.besideBay = s.besideBay != 0;
        car.box = {c.x + along.x * shift + right.x * across, c.z + along.z * shift + right.z * across,
                   noseOut ? wrapAngle(axis + kPi) : axis, spec.width / 2, spec.length / 2};
        out.push_back(car);
    }
    return out;
}

CourseLayout LevelGeometry::layout() const {
    CourseLayout out;
    LevelRoutes routes(m_map);
    out.number = m_map.number;
    out.title = m_map.title;
    out.fuelRate = m_map.fuelRate;
    out.minX = -static_cast<float>(m_map.cols()) / 2 * kCellMetres;
    out.maxX = -out.minX;
    out.minZ = -static_cast<float>(m_map.rows()) / 2 * kCellMetres;
    out.maxZ = -out.minZ;
    out.obstacles = obstacles();
    // Parked cars are appended after the walls, barriers and cones; CourseLayout promises them
    // last among the obstacles.
    out.parkedCars = parkedCars();
    for (const ParkedCarLayout& car : out.parkedCars) out.obstacles.push_back({car.box, car.height, Ground::ParkedCar});

    // Only the first spawn in reading order counts. Without one the pose keeps its defaults.
    auto spawns = m_map.cellsWith(Item::Spawn);
    if (!spawns.empty()) {
        Point2 p = cellCentre(spawns[0]);
        out.spawn = {p.x, p.z, headingRadians(m_map.at(spawns[0].col, spawns[0].row).heading)};
    }
    // The gate's middle is halfway between its end cells. One of three cells gets a trigger 4.5 m
    // to either side and 0.75 m before and behind.
    for (const auto& g : routes.gates()) {
        Point2 a = cellCentre(g.first), b = cellCentre(g.last);
        CheckpointLayout cp;
        cp.number = g.number;
        cp.pose = {(a.x + b.x) / 2, (a.z + b.z) / 2, headingRadians(g.travel)};
        cp.trigger = OrientedBox::around(cp.pose, static_cast<float>(g.widthCells()) * kCellMetres / 2, kGateDepth / 2);
        out.checkpoints.push_back(cp);
    }
    for (const auto& p : m_map.cellsWith(Item::Coin)) {
        Point2 c = cellCentre(p);
        out.coins.push_back({c.x, c.z, 0, kCoinSize / 2, kCoinSize / 2});
    }
    for (const auto& p : m_map.cellsWith(Item::Fuel)) {
        Point2 c = cellCentre(p);
        out.fuelCans.push_back({c.x, c.z, 0, kFuelSize / 2, kFuelSize / 2});
    }
    auto bay = routes.bayCells();
    if (!bay.empty()) {
        // bayCells() gives the inner cell first. The area's heading is the opposite of the
        // opening, so positive distances along it lead towards the closed end.
        Point2 inner = cellCentre(bay[0]), outer = cellCentre(bay[1]);
        float into = headingRadians(opposite(m_map.bayOpening));
        out.bay.area = {(inner.x + outer.x) / 2, (inner.z + outer.z) / 2, into, kCellMetres / 2, kCellMetres};
        // The same sum as in BayLayout::parked(); the two must change together or the parked pose
        // misses the trigger. The strip runs from 2.35 to 2.75 m past the bay's middle, 0.25 m
        // short of the closed end.
        float along = -out.bay.area.halfLength + (kBayTriggerNear + kBayTriggerFar) / 2;
        out.bay.trigger = {out.bay.area.x + std::sin(into) * along, out.bay.area.z + std::cos(into) * along, into,
                           kBayTriggerHalfWidth, (kBayTriggerFar - kBayTriggerNear) / 2};
        out.bay.reverse = m_map.reverseBay;
    }
    out.route = routes.route();
    return out;
}

// Problems are appended to what the caller's list already holds. A file that fails to parse is not
// validated, and a single validator issue is enough to refuse the level.
std::optional<CourseLayout> LevelGeometry::load(const std::string& path, const std::string& label,
                                                std::vector<Diagnostic>& problems) {
    ParseResult parsed = LevelParser::parseFile(path, label);
    if (!parsed.ok()) {
        problems.insert(problems.end(), parsed.errors.begin(), parsed.errors.end());
        return std::nullopt;
    }
    auto issues = LevelValidator::validate(parsed.map);
    if (!issues.empty()) {
        problems.insert(problems.end(), issues.begin(), issues.end());
        return std::nullopt;
    }
    return LevelGeometry(parsed.map).layout();
}

} // namespace kb::game
