#include "LevelRoutes.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <queue>

namespace kb::game {

LevelRoutes::LevelRoutes(const LevelMap& map) : m_map(map) {}

std::vector<int> LevelRoutes::stepsFrom(const std::vector<CellPos>& seeds, const std::vector<char>* avoid) const {
    std::vector<int> dist(static_cast<size_t>(m_map.cols() * m_map.rows()), kUnreachable);
    std::deque<CellPos> open;
    auto blocked = [&](CellPos p) { return !m_map.drivable(p) || (avoid && (*avoid)[index(p)]); };
    for (const auto& s : seeds) {
        if (blocked(s) || dist[index(s)] == 0) continue;
        dist[index(s)] = 0;
        open.push_back(s);
    }
    while (!open.empty()) {
        CellPos p = open.front();
        open.pop_front();
        int d = dist[index(p)];
        for (Heading h : {Heading::North, Heading::East, Heading::South, Heading::West}) {
            CellPos q = step(p, h);
            if (blocked(q) || dist[index(q)] != kUnreachable) continue;
            dist[index(q)] = d + 1;
            open.push_back(q);
        }
    }
    return dist;
}

std::vector<float> LevelRoutes::metresFrom(const std::vector<CellPos>& seeds) const {
    constexpr float kCell = 3.0f;
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> dist(static_cast<size_t>(m_map.cols() * m_map.rows()), inf);
    using Entry = std::pair<float, size_t>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    for (const auto& s : seeds)
        if (m_map.drivable(s)) {
            dist[index(s)] = 0;
            open.push({0.0f, index(s)});
        }
    while (!open.empty()) {
        auto [d, i] = open.top();
        open.pop();
        if (d > dist[i]) continue;
        int col = static_cast<int>(i % static_cast<size_t>(m_map.cols())), row = static_cast<int>(i / static_cast<size_t>(m_map.cols()));
        for (int dr = -1; dr <= 1; ++dr)
            for (int dc = -1; dc <= 1; ++dc) {
                if (!dc && !dr) continue;
                int c = col + dc, r = row + dr;
                if (!m_map.drivable(c, r)) continue;
                // A diagonal step needs both side cells open, or the car would clip a wall corner.
                if (dc && dr && (!m_map.drivable(col + dc, row) || !m_map.drivable(col, row + dr))) continue;
                float nd = d + kCell * ((dc && dr) ? std::sqrt(2.0f) : 1.0f);
                size_t j = index({c, r});
                if (nd < dist[j]) {
                    dist[j] = nd;
                    open.push({nd, j});
                }
            }
    }
    return dist;
}

std::vector<CellPos> LevelRoutes::checkpointsInOrder() const {
    std::vector<CellPos> cells = m_map.cellsWith(Item::Checkpoint);
    std::vector<CellPos> ordered(cells.size());
    std::vector<bool> have(cells.size(), false);
    for (const auto& p : cells) {
        int n = m_map.at(p.col, p.row).checkpoint;
        if (n < 0 || n >= static_cast<int>(cells.size()) || have[static_cast<size_t>(n)]) return {};
        have[static_cast<size_t>(n)] = true;
        ordered[static_cast<size_t>(n)] = p;
    }
    return ordered;
}

std::vector<CellPos> LevelRoutes::bayCells() const {
    std::vector<CellPos> cells = m_map.cellsWith(Item::Bay);
    if (cells.size() != 2) return {};
    Heading open = m_map.bayOpening;
    // The outer cell is one step from the inner one towards the opening.
    if (step(cells[0], open) == cells[1]) return {cells[0], cells[1]};
    if (step(cells[1], open) == cells[0]) return {cells[1], cells[0]};
    return {};
}

bool LevelRoutes::bayEntrance(CellPos& out) const {
    auto bay = bayCells();
    if (bay.empty()) return false;
    out = step(bay[1], m_map.bayOpening);
    return m_map.drivable(out) && m_map.at(out.col, out.row).item != Item::Bay;
}

CheckpointGate LevelRoutes::gate(int number, CellPos cell, CellPos prev, CellPos next) const {
    CheckpointGate g;
    g.number = number;
    g.cell = cell;
    std::vector<int> fromPrev = stepsFrom({prev}), toNext = stepsFrom({next});
    // The flow through the cell along h: how much closer the cell behind is to where the car comes
    // from, plus how much closer the cell ahead is to where it goes.
    // A blocked neighbour counts as the cell itself: no flow comes through a wall.
    auto steps = [&](const std::vector<int>& field, CellPos p) {
        return std::min(at(field, m_map.drivable(p) ? p : cell), 1000);
    };
    long best = -1000000;
    float bestPull = -1e9f;
    for (Heading h : {Heading::North, Heading::East, Heading::South, Heading::West}) {
        CellPos ahead = step(cell, h), behind = step(cell, opposite(h));
        if (!m_map.drivable(ahead)) continue;
        long flow = (steps(fromPrev, ahead) - steps(fromPrev, behind)) + (steps(toNext, behind) - steps(toNext, ahead));
        // Ties (open ground) go to the direction that points most towards the next stop.
        float pull = static_cast<float>(headingDCol(h) * (next.col - cell.col) + headingDRow(h) * (next.row - cell.row));
        if (flow > best || (flow == best && pull > bestPull)) {
            best = flow;
            bestPull = pull;
            g.travel = h;
        }
    }
    // Across the lane: the run of drivable cells through the checkpoint, the whole run when
    // it is a lane (up to three cells), otherwise three cells of it around the checkpoint, as
    // centred as the run allows.
    Heading side = static_cast<Heading>((static_cast<int>(g.travel) + 1) % 4);
    int lo = 0, hi = 0;
    while (lo < 3 && m_map.drivable(step(cell, opposite(side), lo + 1))) ++lo;
    while (hi < 3 && m_map.drivable(step(cell, side, hi + 1))) ++hi;
    if (lo + hi + 1 > 3) {
        int from = std::max(-lo, std::min(-1, hi - 2)); // first cell of the three, from the checkpoint
        lo = -from;
        hi = from + 2;
    }
    CellPos a = step(cell, opposite(side), lo), b = step(cell, side, hi);
    g.first = {std::min(a.col, b.col), std::min(a.row, b.row)};
    g.last = {std::max(a.col, b.col), std::max(a.row, b.row)};
    return g;
}

std::vector<CheckpointGate> LevelRoutes::gates() const {
    std::vector<CellPos> cps = checkpointsInOrder();
    std::vector<CellPos> bay = bayCells();
    if (bay.empty()) return {};
    std::vector<CellPos> spawns = m_map.cellsWith(Item::Spawn);
    if (spawns.empty()) return {};
    std::vector<CheckpointGate> out;
    for (size_t i = 0; i < cps.size(); ++i) {
        CellPos prev = i > 0 ? cps[i - 1] : spawns[0];
        CellPos next = i + 1 < cps.size() ? cps[i + 1] : bay[1];
        out.push_back(gate(static_cast<int>(i), cps[i], prev, next));
    }
    return out;
}

std::vector<RouteStop> LevelRoutes::route() const {
    std::vector<CellPos> cps = checkpointsInOrder();
    if (cps.size() != m_map.cellsWith(Item::Checkpoint).size()) return {};
    std::vector<CellPos> bay = bayCells();
    std::vector<CellPos> spawns = m_map.cellsWith(Item::Spawn);
    if (bay.empty() || spawns.size() != 1) return {};

    std::vector<RouteStop> stops;
    for (size_t i = 0; i < cps.size(); ++i) stops.push_back({RouteStop::Checkpoint, static_cast<int>(i), cps[i]});
    stops.push_back({RouteStop::Bay, 0, bay[0]});

    // Step counts from each cell a leg starts at, walked once: every can is tried between every two
    // stops, and walking the map again for each pair made a map with a few hundred cans take seconds.
    std::map<size_t, std::vector<int>> walked;
    auto stepsFromCell = [&](CellPos p) -> const std::vector<int>& {
        auto it = walked.find(index(p));
        if (it == walked.end()) it = walked.emplace(index(p), stepsFrom({p})).first;
        return it->second;
    };
    std::vector<CellPos> fuel = m_map.cellsWith(Item::Fuel);
    for (size_t f = 0; f < fuel.size(); ++f) {
        const std::vector<int>& fromCan = stepsFromCell(fuel[f]);
        if (at(fromCan, spawns[0]) == kUnreachable) return {};
        size_t bestAt = 0;
        long bestCost = -1;
        CellPos prev = spawns[0];
        for (size_t i = 0; i < stops.size(); ++i) {
            const std::vector<int>& fromPrev = stepsFromCell(prev);
            long added = static_cast<long>(at(fromCan, prev)) + at(fromCan, stops[i].cell) - at(fromPrev, stops[i].cell);
            if (bestCost < 0 || added < bestCost) {
                bestCost = added;
                bestAt = i;
            }
            prev = stops[i].cell;
        }
        stops.insert(stops.begin() + static_cast<long>(bestAt), RouteStop{RouteStop::Fuel, static_cast<int>(f), fuel[f]});
    }
    CellPos prev = spawns[0];
    for (const auto& s : stops) {
        if (at(stepsFromCell(prev), s.cell) == kUnreachable) return {};
        prev = s.cell;
    }
    return stops;
}

} // namespace kb::game
