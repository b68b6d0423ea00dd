/*
 * Checks a level map against the rules of a playable course and gathers what breaks them as
 * diagnostics with file and line; it also estimates the fuel the route takes. Checks that need
 * just the grid run first, whatever else has failed. Their results decide whether the searches
 * along the road may start, since those need a single spawn, checkpoints numbered without gaps and
 * a usable bay. The spawn cell and the reachability flag pass from earlier checks to later ones
 * through members. The fuel estimate can also be called by itself and walks the route stop by
 * stop.
 */
#include "LevelValidator.h"

#include "LevelRoutes.h"
#include "ParkedCars.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cmath>
#include <string>

namespace kb::game {

namespace {

// Speeds of the fuel estimate: an average that counts slowing for turns, and the time a parking
// manoeuvre takes at the end, forwards or backwards.
constexpr float kEstimateSpeed = 4.0f;  // m/s along the route
constexpr float kParkForwardSeconds = 3.0f;
constexpr float kParkReverseSeconds = 12.0f;
constexpr int kClearDelayFrames = 90;   // the clear screen comes 1.5 s after the bay; fuel keeps draining
// The remaining fifth of the tank is slack for a player who drives less directly than the estimate
// assumes.
constexpr float kMaxTankShare = 0.8f;
constexpr float kHairpinMinMetres = 9.0f;
constexpr int kHairpinNearSteps = 16;   // lanes this close along the road count as one hairpin
constexpr float kMinBayGap = 3.0f, kMaxBayGap = 4.4f;

// One pass over one map. It keeps a reference to the map, so the map must outlive it, and its
// state is used up by a single run.
class Checker {
public:
    explicit Checker(const LevelMap& map) : m_map(map), m_routes(map) {}

    // The order matters: spawn() sets m_spawn, which reachability() starts from, and
    // reachability() sets m_reachable, which opens the last group. A map with several unrelated
    // mistakes still gets them reported together, because a failed check does not end the run.
    std::vector<Diagnostic> run() {
        header();
        bool spawnOk = spawn();
        bool cpsOk = checkpointNumbers();
        bool bayOk = bay();
        parkedCars(bayOk);
        closedCourse();
        turns();
        if (spawnOk) reachability(cpsOk, bayOk);
        // These checks measure paths between spawn, checkpoints, fuel and bay. With one of them
        // missing or cut off they would add misleading messages on top of the real one.
        if (spawnOk && cpsOk && bayOk && m_reachable) {
            checkpointOrderAndRoom();
            hairpins();
            fuel();
        }
        // A member is not moved from implicitly on return, so without std::move the whole list
        // would be copied. Afterwards m_out holds nothing dependable.
        return std::move(m_out);
    }

private:
    void fail(int line, std::string message) { m_out.push_back({m_map.file, line, std::move(message)}); }
    // Columns count from 0 in the grid and from 1 in the message, as text editors show them: col 4
    // is printed as column 5.
    void failAt(CellPos p, const std::string& message) {
        fail(m_map.lineOfRow(p.row), message + " (column " + std::to_string(p.col + 1) + ")");
    }

    void header() {
        if (m_map.number < 1 || m_map.number > 60)
            fail(m_map.headerLine[LevelMap::KeyLevel], "level must be 1..60, not " + std::to_string(m_map.number));
        if (m_map.title.empty()) fail(m_map.headerLine[LevelMap::KeyTitle], "the level has no title");
        // Written as a negated range so that NaN, which fails every comparison, is rejected too.
        // At the upper limit of 0.01 a full tank lasts 100 frames.
        if (!(m_map.fuelRate > 0.0f && m_map.fuelRate <= 0.01f))
            fail(m_map.headerLine[LevelMap::KeyFuel],
                 "fuel must be a share of the tank per frame in (0, 0.01], not " + std::to_string(m_map.fuelRate));
    }

    // Returns whether there is exactly one spawn, which is what the path searches need. Too little
    // room around it is reported but still gives true, because its position is known.
    bool spawn() {
        auto spawns = m_map.cellsWith(Item::Spawn);
        if (spawns.empty()) {
            fail(m_map.firstMapLine, "the map has no spawn point (^ > v <)");
            return false;
        }
        if (spawns.size() > 1) {
            // Each extra spawn gets its own message pointing back to the first, so all of them can
            // be found in one go.
            for (size_t i = 1; i < spawns.size(); ++i)
                failAt(spawns[i], "a second spawn point; the first is on line " + std::to_string(m_map.lineOfRow(spawns[0].row)));
            return false;
        }
        m_spawn = spawns[0];
        Heading h = m_map.at(m_spawn.col, m_spawn.row).heading;
        if (!m_map.drivable(step(m_spawn, h)) || !m_map.drivable(step(m_spawn, opposite(h))))
            failAt(m_spawn, "the spawn needs drivable cells ahead and behind it: a car is longer than a cell");
        return true;
    }

    // Returns true when the numbers form 0, 1, ... without gaps or repeats. A map with no
    // checkpoints passes: highest stays -1 and both closing loops are empty.
    bool checkpointNumbers() {
        auto cells = m_map.cellsWith(Item::Checkpoint);
        std::vector<int> count(10, 0);
        std::vector<CellPos> firstAt(10);
        for (const auto& p : cells) {
            int n = m_map.at(p.col, p.row).checkpoint;
            // The count is read before it is raised, so the first cell with a number is remembered
            // and later ones are reported against it.
            if (count[static_cast<size_t>(n)]++ == 0) firstAt[static_cast<size_t>(n)] = p;
            else
                failAt(p, "checkpoint " + std::to_string(n) + " appears twice; the first is on line " +
                              std::to_string(m_map.lineOfRow(firstAt[static_cast<size_t>(n)].row)));
        }
        bool ok = true;
        int highest = -1;
        for (int n = 0; n < 10; ++n)
            if (count[static_cast<size_t>(n)]) highest = n;
        // Holes are looked for below the highest number only. With 0, 1 and 3 on the map, highest
        // is 3 and number 2 is reported at the cell of checkpoint 3, as a missing one has no cell
        // of its own.
        for (int n = 0; n < highest; ++n)
            if (!count[static_cast<size_t>(n)]) {
                failAt(firstAt[static_cast<size_t>(highest)],
                       "checkpoint " + std::to_string(n) + " is missing: checkpoints are numbered 0, 1, ... in order, and " +
                           std::to_string(highest) + " is here");
                ok = false;
            }
        // Repeats already have their messages from the first loop; here they just turn the result
        // false.
        for (int n = 0; n <= highest; ++n)
            if (count[static_cast<size_t>(n)] > 1) ok = false;
        return ok;
    }

    // Each test relies on the one before it: cells exist, there are two, they line up with the
    // opening, and the cell outside is drivable. A false result keeps later checks from using a
    // bay that has no clear position or way in.
    bool bay() {
        auto cells = m_map.cellsWith(Item::Bay);
        if (cells.empty()) {
            fail(m_map.firstMapLine, "the map has no parking bay (P)");
            return false;
        }
        if (cells.size() != 2) {
            failAt(cells[0], "the parking bay must be exactly two cells (P P), found " + std::to_string(cells.size()));
            return false;
        }
        // With the count already known to be two, an empty answer here is reported as a wrong
        // direction, and the message names the header line that sets it.
        if (m_routes.bayCells().empty()) {
            failAt(cells[0], std::string("the two bay cells must lie in a line that opens to the ") +
                                 headingName(m_map.bayOpening) + " (bay: on line " +
                                 std::to_string(m_map.headerLine[LevelMap::KeyBay]) + ")");
            return false;
        }
        CellPos entrance;
        if (!m_routes.bayEntrance(entrance)) {
            failAt(m_routes.bayCells()[1], std::string("the bay opens to the ") + headingName(m_map.bayOpening) +
                                               " onto a cell a car cannot drive on");
            return false;
        }
        // A car lines up straight in front of the bay before it goes in: two cells of room.
        if (!m_map.drivable(step(entrance, m_map.bayOpening)))
            failAt(entrance, std::string("a car needs two drivable cells straight out from the bay's open end (") +
                                 headingName(m_map.bayOpening) + ") to line up");
        return true;
    }

    // Stalls of two cells each; a gap only where parked cars stand beside the bay, and wide
    // enough for the widest car with half a metre either side, as a one-cell slot between walls.
    void parkedCars(bool bayOk) {
        std::vector<StallProblem> problems;
        std::vector<ParkedStall> stalls = parkedStalls(m_map, &problems);
        for (const auto& p : problems) failAt(p.cell, p.message);
        if (m_map.headerLine[LevelMap::KeyGap] == 0) return;
        const int line = m_map.headerLine[LevelMap::KeyGap];
        if (!(m_map.bayGap >= kMinBayGap && m_map.bayGap <= kMaxBayGap)) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "gap must be %.1f to %.1f metres, not %g", static_cast<double>(kMinBayGap),
                          static_cast<double>(kMaxBayGap), static_cast<double>(m_map.bayGap));
            fail(line, buf);
        }
        const bool beside = std::any_of(stalls.begin(), stalls.end(), [](const ParkedStall& s) { return s.besideBay != 0; });
        // Without a valid bay, "beside the bay" has no clear meaning, so the complaint is held
        // back until the bay itself is right.
        if (bayOk && !beside) fail(line, "gap: is given, but no parked car (C C) stands beside the bay");
    }

    // Looks at all eight neighbours, so a wall that is open just at a diagonal counts as a hole.
    // Each cell is reported once, however many of its neighbours are void, and inside() is tested
    // before at() to keep the lookup within the grid.
    void closedCourse() {
        for (int r = 0; r < m_map.rows(); ++r)
            for (int c = 0; c < m_map.cols(); ++c) {
                if (!m_map.drivable(c, r)) continue;
                bool open = false;
                for (int dr = -1; dr <= 1; ++dr)
                    for (int dc = -1; dc <= 1; ++dc)
                        if (!m_map.inside(c + dc, r + dr) || m_map.at(c + dc, r + dr).ground == Ground::Void) open = true;
                if (open) failAt({c, r}, "road next to the edge of the course: close it with walls");
            }
    }

    // For the lane rules a cone is open ground: it is small, and a car steers round it.
    bool free(int c, int r) const {
        // inside() comes before at() because callers probe cells beyond the map's edge; such cells
        // do not count as cones.
        return m_map.drivable(c, r) || (m_map.inside(c, r) && m_map.at(c, r).ground == Ground::Cone);
    }
    bool block3(int c0, int r0) const {
        for (int r = r0; r < r0 + 3; ++r)
            for (int c = c0; c < c0 + 3; ++c)
                if (!free(c, r)) return false;
        return true;
    }
    // A 2x2 block (top-left c0, r0) where a two-cell lane turns: each side is open, closed, or a
    // lane that runs straight through to an open opposite side.
    bool laneBlock(int c0, int r0) const {
        for (int r = r0; r < r0 + 2; ++r)
            for (int c = c0; c < c0 + 2; ++c)
                if (!free(c, r)) return false;
        // Sides: N (row r0-1), S (row r0+2), W (col c0-1), E (col c0+2).
        int sides[4];
        // Each bool adds 0 or 1, so a side holds 0 when closed, 1 when half open and 2 when open.
        sides[0] = free(c0, r0 - 1) + free(c0 + 1, r0 - 1);
        sides[1] = free(c0, r0 + 2) + free(c0 + 1, r0 + 2);
        sides[2] = free(c0 - 1, r0) + free(c0 - 1, r0 + 1);
        sides[3] = free(c0 + 2, r0) + free(c0 + 2, r0 + 1);
        // The open cell of a half-open side, per side: the block's first or second cell beyond it.
        const CellPos halfOpen[4][2] = {{{c0, r0 - 1}, {c0 + 1, r0 - 1}},
                                        {{c0, r0 + 2}, {c0 + 1, r0 + 2}},
                                        {{c0 - 1, r0}, {c0 - 1, r0 + 1}},
                                        {{c0 + 2, r0}, {c0 + 2, r0 + 1}}};
        const int oppositeSide[4] = {1, 0, 3, 2};
        for (int s = 0; s < 4; ++s) {
            // A half-open side is accepted at once when the opposite side is fully open: there a
            // two-cell lane narrows to one cell going straight on. With north 1 and south 2 the
            // block passes this side; with north 1 and south 0 or 1 the open north cell must prove
            // itself below.
            if (sides[s] != 1 || sides[oppositeSide[s]] == 2) continue;
            // Half open onto open ground is fine; half open onto a one-cell lane is a turn out of it.
            CellPos open = free(halfOpen[s][0].col, halfOpen[s][0].row) ? halfOpen[s][0] : halfOpen[s][1];
            if (!inOpenBlock(open.col, open.row)) return false;
        }
        return true;
    }

    // A cell can lie in nine different 3x3 blocks, and the offsets -2..0 run through their
    // top-left corners. For cell (5, 5) these are (3, 3) to (5, 5).
    bool inOpenBlock(int c, int r) const {
        for (int dr = -2; dr <= 0; ++dr)
            for (int dc = -2; dc <= 0; ++dc)
                if (block3(c + dc, r + dr)) return true;
        return false;
    }

    // A cell with a free neighbour both sideways and up or down is treated as a turn or junction.
    // It passes if it lies in an open 3x3 block or in one of the four 2x2 blocks that laneBlock()
    // accepts. The corner of an L made of single cells has neither, so it is reported.
    void turns() {
        for (int r = 0; r < m_map.rows(); ++r)
            for (int c = 0; c < m_map.cols(); ++c) {
                if (!m_map.drivable(c, r)) continue;
                bool horizontal = free(c - 1, r) || free(c + 1, r);
                bool vertical = free(c, r - 1) || free(c, r + 1);
                if (!horizontal || !vertical) continue; // a straight lane, or a dead end
                bool ok = inOpenBlock(c, r);
                // Offsets -1..0 give the top-left corners of the four 2x2 blocks that hold this
                // cell; both loops stop at the first one that fits.
                for (int dr = -1; dr <= 0 && !ok; ++dr)
                    for (int dc = -1; dc <= 0 && !ok; ++dc) ok = laneBlock(c + dc, r + dr);
                if (!ok)
                    failAt({c, r}, "a turn in a one-cell lane: turns need a lane two cells wide or an open 3x3 block");
            }
    }

    // One search from the spawn serves all items. Items whose own check failed are left out here,
    // and run() tests those results again before it goes on.
    void reachability(bool cpsOk, bool bayOk) {
        std::vector<int> steps = m_routes.stepsFrom({m_spawn});
        m_reachable = true;
        auto need = [&](Item item, const std::string& what) {
            for (const auto& p : m_map.cellsWith(item))
                if (m_routes.at(steps, p) == LevelRoutes::kUnreachable) {
                    failAt(p, what + " cannot be reached from the spawn");
                    // A stray coin is an error in the map but does not spoil the route, so the
                    // later path checks still run. An unreachable bay, checkpoint or fuel can does
                    // stop them.
                    if (item != Item::Coin) m_reachable = false;
                }
        };
        if (bayOk) need(Item::Bay, "the parking bay");
        if (cpsOk) {
            // Not done through need(), because the message names the checkpoint's number, which
            // differs from cell to cell.
            for (const auto& p : m_map.cellsWith(Item::Checkpoint))
                if (m_routes.at(steps, p) == LevelRoutes::kUnreachable) {
                    failAt(p, "checkpoint " + std::to_string(m_map.at(p.col, p.row).checkpoint) +
                                  " cannot be reached from the spawn");
                    m_reachable = false;
                }
        }
        need(Item::Fuel, "a fuel can");
        need(Item::Coin, "a coin");
    }

    // Marks the whole width of a gate, not just its own cell, so a path cannot slip past beside
    // it. The loops expect first to be no further down or right than last; flags must have one
    // entry per grid cell.
    void markGate(const CheckpointGate& g, std::vector<char>& flags) const {
        for (int r = g.first.row; r <= g.last.row; ++r)
            for (int c = g.first.col; c <= g.last.col; ++c) flags[m_routes.index({c, r})] = 1;
    }

    // Follows the checkpoints in order and closes all later gates while looking for the next one.
    // With 0, 1 and 2, the way to 0 is searched with 1 and 2 closed, the way to 1 with 2 closed,
    // and the way to 2 with nothing closed. If a search fails, the road forces the player through
    // a later gate first.
    void checkpointOrderAndRoom() {
        std::vector<CheckpointGate> gates = m_routes.gates();
        CellPos prev = m_spawn;
        for (size_t k = 0; k < gates.size(); ++k) {
            std::vector<char> later(static_cast<size_t>(m_map.cols() * m_map.rows()), 0);
            for (size_t j = k + 1; j < gates.size(); ++j) markGate(gates[j], later);
            if (later[m_routes.index(prev)] || later[m_routes.index(gates[k].cell)]) continue; // gates overlap: nothing to tell apart
            std::vector<int> steps = m_routes.stepsFrom({prev}, &later);
            if (m_routes.at(steps, gates[k].cell) == LevelRoutes::kUnreachable) {
                // Name the later checkpoint that is in the way.
                std::string blocker = "a later checkpoint";
                // Closes the later gates one at a time to find the first that blocks the way
                // alone. If several block it only together, the general wording stays.
                for (size_t j = k + 1; j < gates.size(); ++j) {
                    std::vector<char> one(later.size(), 0);
                    markGate(gates[j], one);
                    if (m_routes.at(m_routes.stepsFrom({prev}, &one), gates[k].cell) == LevelRoutes::kUnreachable) {
                        blocker = "checkpoint " + std::to_string(j);
                        break;
                    }
                }
                failAt(gates[k].cell, "checkpoints out of order: checkpoint " + std::to_string(k) +
                                          " cannot be reached without passing " + blocker + " first");
            }
            // The next leg starts here even if this checkpoint was reported, so one misplaced
            // checkpoint does not end the check.
            prev = gates[k].cell;
            Heading h = gates[k].travel;
            if (!m_map.drivable(step(gates[k].cell, h)) || !m_map.drivable(step(gates[k].cell, opposite(h))))
                failAt(gates[k].cell, "checkpoint " + std::to_string(k) +
                                          " needs drivable cells ahead and behind it: a crashed car restarts there");
        }
    }

    // Two lanes side by side, divided by a wall, that the road joins close by.
    void hairpins() {
        // Keeps a pair of lanes from being searched and reported again on each line it runs
        // through; the line itself is not part of the key.
        std::vector<std::array<int, 3>> looked; // axis and the two lane cells' positions across it
        for (int axis = 0; axis < 2; ++axis) {
            // axis 0: lanes run north-south, scan rows; axis 1: lanes run east-west, scan columns.
            int lines = axis == 0 ? m_map.rows() : m_map.cols();
            int len = axis == 0 ? m_map.cols() : m_map.rows();
            // Lets one scan serve both directions: i runs across the lanes, and line is the row
            // for axis 0 or the column for axis 1.
            auto cellAt = [&](int line, int i) { return axis == 0 ? CellPos{i, line} : CellPos{line, i}; };
            for (int line = 0; line < lines; ++line) {
                int i = 0;
                // Each round looks for open cells a0..a1, a closed stretch w0..w1 and open cells
                // b0..b1. The index is left at b0, so the second lane becomes the first of the
                // next pair and three parallel lanes are compared as two pairs.
                while (i < len) {
                    auto open = [&](int k) { CellPos p = cellAt(line, k); return free(p.col, p.row); };
                    if (!open(i)) {
                        ++i;
                        continue;
                    }
                    int a0 = i;
                    while (i < len && open(i)) ++i;
                    int a1 = i - 1, w0 = i;
                    while (i < len && !open(i) && m_map.at(cellAt(line, i).col, cellAt(line, i).row).ground != Ground::Void) ++i;
                    // The closed stretch ended at the map's edge or at void ground, so no second
                    // lane faces this one. The outer loop carries on from there.
                    if (i >= len || !open(i)) continue;
                    int w1 = i - 1, b0 = i;
                    int b1 = b0;
                    while (b1 + 1 < len && open(b1 + 1)) ++b1;
                    int wa = a1 - a0 + 1, wb = b1 - b0 + 1, t = w1 - w0 + 1;
                    if (wa > 3 || wb > 3) continue; // open ground, not lanes
                    // A divider runs along the lanes: blocked in a neighbouring line too, not a lone post.
                    bool divider = false;
                    // It is enough that the line before or the line after is closed across the
                    // full width of the wall, so the end of a divider still counts. A neighbouring
                    // line outside the map does not.
                    for (int side : {-1, 1}) {
                        bool all = true;
                        for (int k = w0; k <= w1; ++k) {
                            CellPos q = cellAt(line + side, k);
                            if (!m_map.inside(q.col, q.row) || free(q.col, q.row)) all = false;
                        }
                        divider = divider || all;
                    }
                    if (!divider) continue;
                    // A cell is 3 m wide, and the distance is half of each lane plus the wall. Two
                    // single lanes with one wall cell give 3 * (0.5 + 1 + 0.5) = 6 m and are
                    // looked at further; two double lanes give 3 * (1 + 1 + 1) = 9 m, which is
                    // just enough.
                    float centres = 3.0f * (0.5f * static_cast<float>(wa) + static_cast<float>(t) + 0.5f * static_cast<float>(wb));
                    if (centres >= kHairpinMinMetres) continue;
                    // Both sides must run along the wall (lanes, not a gap in it) ...
                    CellPos pa = cellAt(line, a1), pb = cellAt(line, b0);
                    auto runsAlong = [&](CellPos p) {
                        Heading h1 = axis == 0 ? Heading::North : Heading::West, h2 = opposite(h1);
                        return m_map.drivable(step(p, h1)) || m_map.drivable(step(p, h2));
                    };
                    // The scan treats cones as open, but the path search starts and ends on these
                    // two cells, so here they must be really drivable.
                    if (!m_map.drivable(pa) || !m_map.drivable(pb) || !runsAlong(pa) || !runsAlong(pb)) continue;
                    // One look per pair of lanes, however long they run side by side.
                    std::array<int, 3> key{axis, a1, b0};
                    if (std::find(looked.begin(), looked.end(), key) != looked.end()) continue;
                    // Recorded before the distance is known, so lanes that turn out to be joined
                    // far away do not cost another path search on each following line.
                    looked.push_back(key);
                    // ... and the road must join them close by.
                    int steps = m_routes.at(m_routes.stepsFrom({pa}), pb);
                    // Lanes with no link, or with more than 16 steps between them, are separate
                    // parts of the course that merely pass close to each other.
                    if (steps == LevelRoutes::kUnreachable || steps > kHairpinNearSteps) continue;
                    char buf[64];
                    std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(centres));
                    failAt(pa, std::string("a hairpin with lane centres ") + buf +
                                   " m apart: side-by-side lanes joined by a turn need 9 m between centres");
                }
            }
        }
    }

    // Runs last because the estimate adds up path lengths between the stops, which mean something
    // only once all of them can be reached.
    void fuel() {
        auto est = LevelValidator::estimateFuel(m_map);
        if (est.worstShare > kMaxTankShare) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "the route needs about %.0f%% of a tank between refills; at most %.0f%% is allowed",
                          static_cast<double>(est.worstShare * 100), static_cast<double>(kMaxTankShare * 100));
            fail(m_map.headerLine[LevelMap::KeyFuel], buf);
        }
    }

    const LevelMap& m_map;
    LevelRoutes m_routes;
    std::vector<Diagnostic> m_out;
    // Set by spawn() and meaningful only if that returned true.
    CellPos m_spawn;
    // Starts false, so the last group of checks stays closed when reachability() is never called.
    bool m_reachable = false;
};

} // namespace

std::vector<Diagnostic> LevelValidator::validate(const LevelMap& map) { return Checker(map).run(); }

// Adds up driving time leg by leg and notes the largest share of a tank used between two refills.
// At a rate of 0.0005, 80 m to a fuel can is 20 s or 1200 frames, a share of 0.6; another 40 m and
// forward parking take 600 + 270 frames, a share of 0.435. So worstShare is 0.6 and frames is
// 2070.
LevelValidator::FuelEstimate LevelValidator::estimateFuel(const LevelMap& map) {
    FuelEstimate est;
    LevelRoutes routes(map);
    std::vector<RouteStop> stops = routes.route();
    // Has to come before the spawn is taken by index below. Without a route the estimate goes back
    // as it was constructed.
    if (stops.empty()) return est;
    CellPos prev = map.cellsWith(Item::Spawn)[0];
    float sinceRefill = 0, total = 0;
    // Metres to frames at 60 frames a second: 40 m at 4 m/s is 10 s, so 600 frames.
    auto framesFor = [](float metres) { return metres / kEstimateSpeed * 60.0f; };
    for (const auto& s : stops) {
        float metres = routes.at(routes.metresFrom({prev}), s.cell);
        float frames = framesFor(metres);
        // The last leg also pays for parking and for the wait until the clear screen: 180 + 90 =
        // 270 frames forwards, 720 + 90 = 810 in reverse.
        if (s.kind == RouteStop::Bay)
            frames += 60.0f * (map.reverseBay ? kParkReverseSeconds : kParkForwardSeconds) + kClearDelayFrames;
        sinceRefill += frames;
        total += frames;
        // A stretch closes at a fuel can or at the bay. Other stops just add to the running sum,
        // since they give no fuel. A can is taken to fill the tank completely, so counting starts
        // again from zero.
        if (s.kind == RouteStop::Fuel || s.kind == RouteStop::Bay) {
            est.worstShare = std::max(est.worstShare, sinceRefill * map.fuelRate);
            sinceRefill = 0;
        }
        prev = s.cell;
    }
    // Rounded once at the end, so the legs do not each add a rounding error.
    est.frames = static_cast<int>(std::lround(total));
    return est;
}

} // namespace kb::game
