#include "HybridAStar.h"

#include "ReedsShepp.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <queue>
#include <unordered_map>
#include <unordered_set>

namespace kb::game::autopilot {

namespace {

struct Node {
    Pose pose;       // rear axle at the end of the arc that led here
    float g = 0;
    int parent = -1;
    int direction = 0;
    float curvature = 0;
    float length = 0; // of that arc
    int steer = 0;    // steering level of that arc
};

constexpr float kRsSample = 0.2f;
constexpr float kRsRange = 30.0f;     // try a Reeds-Shepp word when the goal is about this close
constexpr int kRsCandidates = 8;
constexpr float kStartMargin = 0.03f;

} // namespace

HybridAStar::HybridAStar(const CollisionMap& map, const CarDims& car, float planSteer, float margin, SearchCosts costs)
    : m_map(map), m_car(car), m_planSteer(planSteer), m_margin(margin), m_costs(costs) {}

float HybridAStar::planRadius() const { return 1.0f / m_car.curvature(m_planSteer); }

bool HybridAStar::blocked(const Pose& rear, const std::vector<OrientedBox>& keepOut, float margin) const {
    OrientedBox body = m_car.footprint(rear, margin);
    if (m_map.collides(body)) return true;
    for (const auto& k : keepOut)
        if (overlaps(body, k)) return true;
    return false;
}

// How far the body is from the clearance the costs ask for, metres.
float HybridAStar::shortfall(const Pose& rear) const {
    Pose c = m_car.centre(rear);
    float half = m_car.length / 2 - m_car.width / 2;
    float worst = 0;
    for (float along : {-half, 0.0f, half}) {
        float gap = m_map.clearance(c.x + c.fx() * along, c.z + c.fz() * along) - m_car.width / 2;
        worst = std::max(worst, m_costs.clearanceTarget - gap);
    }
    return worst;
}

LegResult HybridAStar::plan(const Pose& startRear, int startDirection, const LegGoal& goal, const GoalDistance& guide,
                            const SearchSettings& settings, const std::vector<OrientedBox>& keepOut) const {
    using Clock = std::chrono::steady_clock;
    auto started = Clock::now();
    LegResult result;

    const float cell = settings.cellSize;
    const int bins = settings.headingBins;
    auto keyOf = [&](const Pose& p, int dir) -> uint64_t {
        auto ix = static_cast<uint64_t>(static_cast<int64_t>(std::floor((p.x - m_map.minX()) / cell)) & 0xFFFF);
        auto iz = static_cast<uint64_t>(static_cast<int64_t>(std::floor((p.z - m_map.minZ()) / cell)) & 0xFFFF);
        int ih = static_cast<int>(std::floor((wrapAngle(p.heading) + kPi) / (2 * kPi) * static_cast<float>(bins))) % bins;
        return (ix << 32) | (iz << 16) | (static_cast<uint64_t>(ih) << 1) | (dir < 0 ? 1u : 0u);
    };
    auto heuristic = [&](const Pose& rear) {
        Pose c = m_car.centre(rear);
        return guide.at(c.x, c.z) * settings.heuristicWeight;
    };
    auto passed = [&](const Pose& rear, int dir) {
        if (goal.direction != 0 && dir != goal.direction) return false;
        Pose c = m_car.centre(rear);
        return goal.region.contains(c.x, c.z) && std::abs(wrapAngle(rear.heading - goal.heading)) <= goal.headingTolerance;
    };
    auto nearStaging = [&](const Pose& rear, int dir) {
        if (goal.direction != 0 && dir != goal.direction) return false;
        float dx = rear.x - goal.park.x, dz = rear.z - goal.park.z;
        float along = dx * goal.park.fx() + dz * goal.park.fz(), across = dx * goal.park.fz() - dz * goal.park.fx();
        return std::abs(along) < 0.2f && std::abs(across) < 0.08f && std::abs(wrapAngle(rear.heading - goal.park.heading)) < 0.03f;
    };
    // The last stretch into the bay: straight on until the body touches the trigger, which has to
    // happen with all of it inside the bay.
    auto intoBay = [&](const Pose& from, std::vector<LegPoint>& out) {
        const float stepLen = 0.1f;
        int steps = static_cast<int>(std::ceil((goal.approach + 1.0f) / stepLen));
        for (int i = 1; i <= steps; ++i) {
            Pose p = ReedsShepp::advance(from, 0, static_cast<float>(goal.direction) * stepLen * static_cast<float>(i));
            if (m_map.collides(m_car.footprint(p, m_margin))) return false;
            out.push_back({{p.x, p.z, p.heading, 0, 0}, goal.direction});
            OrientedBox body = m_car.footprint(p);
            if (overlaps(body, goal.trigger)) return goal.bay.containsBox(body, 0.05f);
        }
        return false;
    };
    const std::vector<OrientedBox>& avoid = keepOut;

    // Most legs end after a few thousand expansions: start small and let the tables grow.
    const size_t expected = static_cast<size_t>(std::min(settings.maxExpansions, 4000)) * 4;
    std::vector<Node> nodes;
    nodes.reserve(expected);
    std::unordered_map<uint64_t, float> bestG;
    std::unordered_set<uint64_t> closed;
    bestG.reserve(expected);
    closed.reserve(expected / 4);
    using Entry = std::pair<float, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;

    Node start;
    start.pose = startRear;
    start.direction = startDirection;
    nodes.push_back(start);
    open.push({heuristic(startRear), 0});

    // The goal reached part-way along an arc, or by a Reeds-Shepp tail after node `tailFrom`.
    int goalNode = -1;
    std::vector<LegPoint> tail;

    auto finish = [&](int from) {
        std::vector<int> chain;
        for (int i = from; i >= 0; i = nodes[static_cast<size_t>(i)].parent) chain.push_back(i);
        std::reverse(chain.begin(), chain.end());
        result.points.push_back({{startRear.x, startRear.z, startRear.heading, 0, 0}, startDirection >= 0 ? 1 : -1});
        for (size_t k = 1; k < chain.size(); ++k) {
            const Node& n = nodes[static_cast<size_t>(chain[k])];
            const Pose& p0 = nodes[static_cast<size_t>(n.parent)].pose;
            result.points.back().point.curvature = n.curvature;
            int samples = std::max(1, static_cast<int>(std::ceil(n.length / settings.sampleStep)));
            for (int i = 1; i <= samples; ++i) {
                Pose p = ReedsShepp::advance(p0, n.curvature, static_cast<float>(n.direction) * n.length * static_cast<float>(i) / static_cast<float>(samples));
                result.points.push_back({{p.x, p.z, p.heading, n.curvature, 0}, n.direction});
            }
            if (k == 1) result.points.front().direction = n.direction;
        }
        if (!tail.empty()) {
            result.points.back().point.curvature = tail.front().point.curvature;
            result.points.insert(result.points.end(), tail.begin(), tail.end());
        }
        if (result.points.size() > 1 && chain.size() == 1 && !tail.empty()) result.points.front().direction = tail.front().direction;
        result.ok = true;
        result.cost = nodes[static_cast<size_t>(from)].g;
        for (size_t i = 1; i < result.points.size(); ++i)
            if (result.points[i].direction != result.points[i - 1].direction) ++result.gearChanges;
    };

    auto tryReedsShepp = [&](int idx) {
        const Node& n = nodes[static_cast<size_t>(idx)];
        std::vector<RsPath> words = ReedsShepp::paths(n.pose, goal.park, planRadius());
        auto wordCost = [&](const RsPath& w) {
            float c = 0;
            int dir = n.direction;
            for (const auto& s : w.segments) {
                int d = s.length < 0 ? -1 : 1;
                c += std::abs(s.length) * (d < 0 ? m_costs.reverseFactor : 1.0f);
                if (dir != 0 && d != dir) c += m_costs.gearChange;
                dir = d;
            }
            return c;
        };
        std::vector<std::pair<float, size_t>> order;
        for (size_t i = 0; i < words.size(); ++i) {
            if (words[i].segments.empty()) continue;
            int last = words[i].segments.back().length < 0 ? -1 : 1;
            if (goal.direction != 0 && last != goal.direction) continue;
            order.push_back({wordCost(words[i]), i});
        }
        std::sort(order.begin(), order.end());
        for (size_t o = 0; o < order.size() && o < static_cast<size_t>(kRsCandidates); ++o) {
            const RsPath& w = words[order[o].second];
            std::vector<LegPoint> pts;
            Pose p = n.pose;
            bool ok = true;
            for (size_t si = 0; si < w.segments.size() && ok; ++si) {
                const RsSegment& seg = w.segments[si];
                float k = static_cast<float>(seg.turn) / planRadius();
                int dir = seg.length < 0 ? -1 : 1;
                int samples = std::max(1, static_cast<int>(std::ceil(std::abs(seg.length) / kRsSample)));
                if (!pts.empty()) pts.back().point.curvature = k;
                Pose p0 = p;
                for (int i = 1; i <= samples; ++i) {
                    p = ReedsShepp::advance(p0, k, seg.length * static_cast<float>(i) / static_cast<float>(samples));
                    if (blocked(p, avoid, m_margin)) {
                        ok = false;
                        break;
                    }
                    pts.push_back({{p.x, p.z, p.heading, k, 0}, dir});
                }
            }
            if (!ok) continue;
            if (!pts.empty()) pts.back().point.curvature = 0;
            if (goal.kind == LegGoal::Park && !intoBay(goal.park, pts)) continue;
            tail = std::move(pts);
            goalNode = idx;
            nodes[static_cast<size_t>(idx)].g += order[o].first;
            return true;
        }
        return false;
    };

    // A car that stands closer to a wall than the margin (after a knock, or stopped short) may leave
    // closer than that; anywhere else the first arc keeps the margin like the rest.
    const float firstMargin = blocked(startRear, keepOut, m_margin) ? kStartMargin : m_margin;
    const int levels = std::max(1, settings.steerLevels);
    const int samples = std::max(1, static_cast<int>(std::ceil(settings.step / settings.sampleStep)));
    while (!open.empty()) {
        auto [f, idx] = open.top();
        open.pop();
        Node node = nodes[static_cast<size_t>(idx)];
        uint64_t key = keyOf(node.pose, node.direction);
        if (closed.count(key)) continue;
        closed.insert(key);
        ++result.expansions;
        if (result.expansions > settings.maxExpansions) break;
        if ((result.expansions & 15) == 0 &&
            std::chrono::duration<double>(Clock::now() - started).count() > settings.timeLimit)
            break;

        if (goal.kind != LegGoal::Pass) {
            float h = f - node.g;
            Pose c = m_car.centre(node.pose);
            float straight = std::hypot(c.x - m_car.centre(goal.park).x, c.z - m_car.centre(goal.park).z);
            // A word is costly to check when it fails late; near the goal try every other node.
            if (straight < kRsRange && result.expansions % (h < 10.0f ? 2 : 4) == 0 && tryReedsShepp(idx)) break;
        }

        bool done = false;
        for (int dir : {1, -1}) {
            for (int level = -levels; level <= levels && !done; ++level) {
                float wheel = m_planSteer * static_cast<float>(level) / static_cast<float>(levels);
                float k = m_car.curvature(wheel);
                Node next;
                next.parent = idx;
                next.direction = dir;
                next.curvature = k;
                next.steer = level;
                float penalty = 0;
                bool ok = true;
                int reachedAt = -1;
                Pose p = node.pose;
                for (int i = 1; i <= samples; ++i) {
                    p = ReedsShepp::advance(node.pose, k, static_cast<float>(dir) * settings.step * static_cast<float>(i) / static_cast<float>(samples));
                    // The car is where it is: the first arc away from the start may pass closer to a wall.
                    if (blocked(p, avoid, node.parent < 0 ? firstMargin : m_margin)) {
                        ok = false;
                        break;
                    }
                    penalty += std::max(0.0f, shortfall(p));
                    if (goal.kind == LegGoal::Pass ? passed(p, dir) : nearStaging(p, dir)) {
                        reachedAt = i;
                        break;
                    }
                }
                if (!ok) continue;
                int used = reachedAt > 0 ? reachedAt : samples;
                next.length = settings.step * static_cast<float>(used) / static_cast<float>(samples);
                next.pose = p;
                float g = node.g + next.length * (dir < 0 ? m_costs.reverseFactor : 1.0f);
                if (node.direction != 0 && dir != node.direction) g += m_costs.gearChange;
                g += m_costs.steer * next.length * std::abs(static_cast<float>(level)) / static_cast<float>(levels);
                if (node.parent >= 0 || node.direction != 0)
                    g += m_costs.steerChange * std::abs(static_cast<float>(level - node.steer)) / static_cast<float>(levels);
                g += m_costs.clearanceWeight * penalty * settings.step / static_cast<float>(samples);
                next.g = g;
                if (reachedAt > 0) {
                    if (goal.kind == LegGoal::Park) {
                        std::vector<LegPoint> straight;
                        if (!intoBay(p, straight)) continue;
                        tail = std::move(straight);
                    }
                    nodes.push_back(next);
                    goalNode = static_cast<int>(nodes.size()) - 1;
                    done = true;
                    break;
                }
                uint64_t nk = keyOf(p, dir);
                if (closed.count(nk)) continue;
                auto it = bestG.find(nk);
                if (it != bestG.end() && it->second <= g) continue;
                bestG[nk] = g;
                nodes.push_back(next);
                open.push({g + heuristic(p), static_cast<int>(nodes.size()) - 1});
            }
            if (done) break;
        }
        if (done) break;
    }
    if (goalNode >= 0) finish(goalNode);
    result.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    return result;
}

} // namespace kb::game::autopilot
