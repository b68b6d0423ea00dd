#include "HybridAStar.h"

#include "PlanMath.h"
#include "ReedsShepp.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <limits>
#include <queue>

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
    uint64_t key = 0; // search state of `pose`
};

constexpr float kRsSample = 0.2f;
constexpr float kRsRange = 30.0f;     // try a Reeds-Shepp word when the goal is about this close
constexpr int kRsCandidates = 8;
constexpr float kStartMargin = 0.03f;

using Clock = std::chrono::steady_clock;

// A rear-axle pose on the way with what every test of it needs: the sine and cosine of its heading
// and the body's centre, worked out once.
struct Sample {
    Pose rear;
    float s = 0, c = 1;
    float cx = 0, cz = 0;
};

// Search states (position bin, heading bin, direction) and what the search knows of each: the
// cheapest way found so far and whether it has been expanded. Open addressing on a power-of-two
// table: the search asks about every arc it drives, and a node-based map spent most of its time
// missing the cache.
class StateTable {
public:
    struct State {
        float bestG = std::numeric_limits<float>::infinity();
        bool closed = false;
    };

    explicit StateTable(size_t expected) {
        size_t n = 64;
        while (n < expected * 2) n *= 2;
        resize(n);
    }

    State& operator[](uint64_t key) {
        if ((m_used + 1) * 2 > m_slots.size()) grow();
        Slot& slot = m_slots[slotOf(key)];
        if (slot.key == kEmpty) {
            slot.key = key;
            ++m_used;
        }
        return slot.state;
    }
    void prefetch(uint64_t key) const { __builtin_prefetch(&m_slots[static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> m_shift)]); }
    // Null for a state never seen.
    const State* find(uint64_t key) const {
        const Slot& slot = m_slots[slotOf(key)];
        return slot.key == kEmpty ? nullptr : &slot.state;
    }

private:
    // Keys keep the top bits clear (16-bit bins shifted by at most 32), so all ones is free.
    static constexpr uint64_t kEmpty = ~uint64_t{0};
    // Key and state side by side: one cache line per look.
    struct Slot {
        uint64_t key = kEmpty;
        State state;
    };

    // Fibonacci hashing: the top bits of the product mix every bit of the key.
    size_t slotOf(uint64_t key) const {
        const size_t mask = m_slots.size() - 1;
        size_t i = static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> m_shift);
        while (m_slots[i].key != kEmpty && m_slots[i].key != key) i = (i + 1) & mask;
        return i;
    }
    void resize(size_t n) {
        m_slots.assign(n, {});
        m_shift = 64;
        for (size_t k = n; k > 1; k /= 2) --m_shift;
    }
    void grow() {
        std::vector<Slot> old;
        old.swap(m_slots);
        resize(old.size() * 2);
        for (const Slot& slot : old)
            if (slot.key != kEmpty) m_slots[slotOf(slot.key)] = slot;
    }

    std::vector<Slot> m_slots;
    int m_shift = 64;
    size_t m_used = 0;
};

} // namespace

// One search over one context, in the stages of an expansion: take the cheapest open node, maybe
// finish with a Reeds-Shepp tail from it, drive its arcs, and at the end read the path back.
struct HybridAStar::Search {
    Search(const HybridAStar& planner, const Pose& startRear, int startDirection, const LegGoal& goal,
           const GoalDistance& guide, const SearchSettings& settings, const std::vector<OrientedBox>& keepOut,
           PlanWork* work);
    LegResult run();

private:
    Sample sample(const Pose& rear) const {
        Sample out{rear, std::sin(rear.heading), std::cos(rear.heading), 0, 0};
        out.cx = rear.x + out.s * a.m_car.centreAhead();
        out.cz = rear.z + out.c * a.m_car.centreAhead();
        return out;
    }
    bool counted();
    bool tailDue(const Node& node, float f) const;
    bool expand(int idx);
    bool mayReach(const Pose& rear, int dir) const;
    const Pose& arcRear(const Pose& from, int dir, int level, int i);
    const Sample& arcSample(const Pose& from, int dir, int level, int i);
    bool driveArc(int idx, int dir, int level, bool reach);
    bool tryTail(int idx);
    bool tailClear(const Pose& from, const RsPath& word, std::vector<LegPoint>& pts) const;
    float wordCost(const RsPath& word, int direction) const;
    bool intoBay(const Pose& from, std::vector<LegPoint>& out) const;
    void reconstruct(int from);

    uint64_t keyOf(const Pose& p, int dir) const;
    float heuristic(const Sample& at) const { return guide.at(at.cx, at.cz) * settings.heuristicWeight; }
    bool passed(const Sample& at, int dir) const;
    bool nearStaging(const Pose& rear, int dir) const;
    bool blocked(const Sample& at, float margin) const { return blocked(at, margin, a.m_map.clearance(at.cx, at.cz)); }
    bool blocked(const Sample& at, float margin, float centreGap) const;
    float shortfall(const Sample& at, float centreGap) const;

    const HybridAStar& a;
    const Pose startRear;
    const int startDirection;
    const LegGoal& goal;
    const GoalDistance& guide;
    const SearchSettings& settings;
    PlanWork* const work;
    const Clock::time_point started = Clock::now();
    const int levels;
    const int samples;  // collision samples along one arc
    const Divider perCell;
    float firstMargin;  // for the arcs that leave the start
    std::vector<TurnedBox> keepOut;
    TurnedBox region;           // goal.region
    float parkS = 0, parkC = 1; // sin and cos of goal.park.heading
    Pose parkCentre;
    // Every arc an expansion drives, by direction, steering level and sample: the same few
    // curvatures and distances at every node.
    std::vector<float> curvatures;  // by level + levels
    std::vector<ArcStep> arcSteps; // [(dirIndex * (2 levels + 1) + level + levels) * samples + i - 1]
    size_t arcIndex(int dir, int level) const { return static_cast<size_t>((dir < 0 ? 1 : 0) * (2 * levels + 1) + level + levels); }
    const ArcStep& arcStep(int dir, int level, int i) const {
        return arcSteps[arcIndex(dir, level) * static_cast<size_t>(samples) + static_cast<size_t>(i - 1)];
    }
    // The end of every arc out of the node being expanded, and its search state.
    struct ArcEnd {
        Pose rear;
        uint64_t key = 0;
    };
    std::vector<ArcEnd> arcEnds;
    // Scratch kept between tries of a tail.
    std::vector<RsPath> words;
    std::vector<std::pair<float, size_t>> order;
    std::vector<LegPoint> pts;
    std::vector<Sample> arc;         // the samples of the arc being driven, by arcSample()
    std::vector<unsigned> arcPosed;  // arcGeneration where arc[i].rear is of the arc being driven
    std::vector<unsigned> arcDone;   // the same for the whole of arc[i]
    unsigned arcGeneration = 0;

    LegResult result;
    std::vector<Node> nodes;
    StateTable states;
    using Entry = std::pair<float, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> open;
    // The goal reached part-way along an arc, or by a Reeds-Shepp tail after node `goalNode`.
    int goalNode = -1;
    std::vector<LegPoint> tail;
};

namespace {
// Most legs end after a few thousand expansions: start small and let the tables grow.
size_t expectedNodes(const SearchSettings& s) { return static_cast<size_t>(std::min(s.maxExpansions, 4000)) * 4; }
} // namespace

HybridAStar::Search::Search(const HybridAStar& planner, const Pose& start, int direction, const LegGoal& legGoal,
                            const GoalDistance& distance, const SearchSettings& searchSettings,
                            const std::vector<OrientedBox>& avoid, PlanWork* planWork)
    : a(planner), startRear(start), startDirection(direction), goal(legGoal), guide(distance), settings(searchSettings),
      work(planWork),
      levels(std::max(1, searchSettings.steerLevels)),
      samples(std::max(1, static_cast<int>(std::ceil(searchSettings.step / searchSettings.sampleStep)))),
      perCell(searchSettings.cellSize),
      region(legGoal.region), parkS(std::sin(legGoal.park.heading)), parkC(std::cos(legGoal.park.heading)),
      parkCentre(planner.m_car.centre(legGoal.park)), states(expectedNodes(searchSettings)) {
    for (const auto& k : avoid) keepOut.emplace_back(k);
    arc.resize(static_cast<size_t>(samples));
    arcEnds.resize(static_cast<size_t>(2 * (2 * levels + 1)));
    arcDone.assign(static_cast<size_t>(samples), 0);
    arcPosed.assign(static_cast<size_t>(samples), 0);
    for (int level = -levels; level <= levels; ++level)
        curvatures.push_back(a.m_car.curvature(a.m_planSteer * static_cast<float>(level) / static_cast<float>(levels)));
    for (int dir : {1, -1})
        for (int level = -levels; level <= levels; ++level)
            for (int i = 1; i <= samples; ++i)
                arcSteps.push_back(ArcStep::of(curvatures[static_cast<size_t>(level + levels)],
                                               static_cast<float>(dir) * settings.step * static_cast<float>(i) / static_cast<float>(samples)));
    // A car that stands closer to a wall than the margin (after a knock, or stopped short) may leave
    // closer than that; anywhere else the first arc keeps the margin like the rest.
    firstMargin = blocked(sample(startRear), a.m_margin) ? kStartMargin : a.m_margin;
    nodes.reserve(expectedNodes(settings));
    Node first;
    first.pose = startRear;
    first.direction = startDirection;
    first.key = keyOf(startRear, startDirection);
    nodes.push_back(first);
    open.push({heuristic(sample(startRear)), 0});
}

uint64_t HybridAStar::Search::keyOf(const Pose& p, int dir) const {
    const int bins = settings.headingBins;
    auto ix = static_cast<uint64_t>(floorToInt64(perCell(p.x - a.m_map.minX())) & 0xFFFF);
    auto iz = static_cast<uint64_t>(floorToInt64(perCell(p.z - a.m_map.minZ())) & 0xFFFF);
    // In [0, bins]: the heading is wrapped to (-pi, pi].
    int ih = floorToInt((wrapNear(p.heading) + kPi) / (2 * kPi) * static_cast<float>(bins));
    if (ih == bins) ih = 0;
    return (ix << 32) | (iz << 16) | (static_cast<uint64_t>(ih) << 1) | (dir < 0 ? 1u : 0u);
}

bool HybridAStar::Search::passed(const Sample& at, int dir) const {
    if (goal.direction != 0 && dir != goal.direction) return false;
    return region.contains(at.cx, at.cz) && std::abs(wrapNear(at.rear.heading - goal.heading)) <= goal.headingTolerance;
}

bool HybridAStar::Search::nearStaging(const Pose& rear, int dir) const {
    if (goal.direction != 0 && dir != goal.direction) return false;
    float dx = rear.x - goal.park.x, dz = rear.z - goal.park.z;
    float along = dx * parkS + dz * parkC, across = dx * parkC - dz * parkS;
    return std::abs(along) < 0.2f && std::abs(across) < 0.08f && std::abs(wrapNear(rear.heading - goal.park.heading)) < 0.03f;
}

// `centreGap`: the map's clearance at the body's centre, which the shortfall needs too.
bool HybridAStar::Search::blocked(const Sample& at, float margin, float centreGap) const {
    const CarDims& car = a.m_car;
    TurnedBox body({at.cx, at.cz, at.rear.heading, car.width / 2 + margin, car.length / 2 + margin}, at.s, at.c);
    if (a.m_map.collides(body, centreGap)) return true;
    for (const auto& k : keepOut)
        if (overlaps(body, k)) return true;
    return false;
}

// How far the body is from the clearance the costs ask for, metres: the worst of the centre and the
// two points half a body's length less its width either side.
float HybridAStar::Search::shortfall(const Sample& at, float centreGap) const {
    const CarDims& car = a.m_car;
    float half = car.length / 2 - car.width / 2;
    // Clearance falls by at most the distance moved plus a cell's diagonal (the field is kept at
    // cell centres): far enough from everything, no point can fall short.
    if (centreGap - half - a.m_map.resolution() * 1.4143f - 0.01f >= a.m_costs.clearanceTarget + car.width / 2) return 0;
    float worst = std::max(0.0f, a.m_costs.clearanceTarget - (centreGap - car.width / 2));
    for (float along : {-half, half}) {
        float gap = a.m_map.clearance(at.cx + at.s * along, at.cz + at.c * along) - car.width / 2;
        worst = std::max(worst, a.m_costs.clearanceTarget - gap);
    }
    return worst;
}

// The last stretch into the bay: straight on until the body touches the trigger, which has to
// happen with all of it inside the bay.
bool HybridAStar::Search::intoBay(const Pose& from, std::vector<LegPoint>& out) const {
    const float stepLen = 0.1f;
    int steps = static_cast<int>(std::ceil((goal.approach + 1.0f) / stepLen));
    for (int i = 1; i <= steps; ++i) {
        Pose p = ReedsShepp::advance(from, 0, static_cast<float>(goal.direction) * stepLen * static_cast<float>(i));
        if (a.m_map.collides(a.m_car.footprint(p, a.m_margin))) return false;
        out.push_back({{p.x, p.z, p.heading, 0, 0}, goal.direction});
        OrientedBox body = a.m_car.footprint(p);
        if (overlaps(body, goal.trigger)) return goal.bay.containsBox(body, 0.05f);
    }
    return false;
}

// Counts the expansion about to be made; false once the search has used up its bounds or is
// cancelled.
bool HybridAStar::Search::counted() {
    ++result.expansions;
    if (result.expansions > settings.maxExpansions) return false;
    addWork(work, work::kExpansion);
    if ((result.expansions & 63) == 0 && cancelled(work)) return false;
    return (result.expansions & 15) != 0 ||
           std::chrono::duration<double>(Clock::now() - started).count() <= settings.timeLimit;
}

// A word is costly to check when it fails late: near the goal try every other node, else every fourth.
bool HybridAStar::Search::tailDue(const Node& node, float f) const {
    if (goal.kind == LegGoal::Pass) return false;
    float h = f - node.g;
    Pose c = a.m_car.centre(node.pose);
    float straight = std::hypot(c.x - parkCentre.x, c.z - parkCentre.z);
    return straight < kRsRange && result.expansions % (h < 10.0f ? 2 : 4) == 0;
}

LegResult HybridAStar::Search::run() {
    while (!open.empty()) {
        auto [f, idx] = open.top();
        open.pop();
        const Node& node = nodes[static_cast<size_t>(idx)];
        StateTable::State& state = states[node.key];
        if (state.closed) continue;
        state.closed = true;
        if (!counted()) break;
        if (tailDue(node, f) && tryTail(idx)) break;
        if (expand(idx)) break;
    }
    if (goalNode >= 0) reconstruct(goalNode);
    result.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    return result;
}

// Every arc out of node `idx`, forwards then backwards; true when one of them reached the goal.
bool HybridAStar::Search::expand(int idx) {
    // Where every arc ends and a first look at its state: the table is large and the arcs' states
    // are unrelated, so their memory is fetched at once rather than one arc after another.
    const Pose from = nodes[static_cast<size_t>(idx)].pose;
    for (int dir : {1, -1})
        for (int level = -levels; level <= levels; ++level) {
            ArcEnd& end = arcEnds[arcIndex(dir, level)];
            end.rear = ReedsShepp::advance(from, arcStep(dir, level, samples));
            end.key = keyOf(end.rear, dir);
            states.prefetch(end.key);
        }
    for (int dir : {1, -1}) {
        const bool reach = mayReach(from, dir);
        for (int level = -levels; level <= levels; ++level)
            if (driveArc(idx, dir, level, reach)) return true;
    }
    return false;
}

// False when no arc from `rear` in direction `dir` can reach the goal: it is farther than any arc
// goes. An arc of `step` metres moves the rear axle at most that far and the centre at most
// `centreAhead` times its turn more.
bool HybridAStar::Search::mayReach(const Pose& rear, int dir) const {
    if (goal.direction != 0 && dir != goal.direction) return false;
    const float reach = settings.step * (1 + a.m_car.centreAhead() * std::abs(curvatures.front())) + 0.05f;
    if (goal.kind != LegGoal::Pass) return std::hypot(rear.x - goal.park.x, rear.z - goal.park.z) < settings.step + 0.3f;
    Pose c = a.m_car.centre(rear);
    return std::hypot(c.x - goal.region.x, c.z - goal.region.z) <
           reach + std::hypot(goal.region.halfWidth, goal.region.halfLength);
}

// Sample `i` (from 1) of the arc being driven, worked out when first asked for: most arcs end in
// a state that is settled already, and then only the rear axle's pose at their end is looked at.
const Pose& HybridAStar::Search::arcRear(const Pose& from, int dir, int level, int i) {
    const size_t at = static_cast<size_t>(i - 1);
    if (arcPosed[at] != arcGeneration) {
        arc[at].rear = ReedsShepp::advance(from, arcStep(dir, level, i));
        arcPosed[at] = arcGeneration;
    }
    return arc[at].rear;
}

const Sample& HybridAStar::Search::arcSample(const Pose& from, int dir, int level, int i) {
    const size_t at = static_cast<size_t>(i - 1);
    if (arcDone[at] != arcGeneration) {
        arc[at] = sample(arcRear(from, dir, level, i));
        arcDone[at] = arcGeneration;
    }
    return arc[at];
}

// One arc of `settings.step` metres at one steering level: ended early where it reaches the goal,
// stopped by the first sample that touches, otherwise a new open node unless its state already has
// a cheaper way in. The state is looked at before the collision tests: the clearance penalty only
// adds to the cost, so an arc into a closed state or one with a cheaper way in is dropped without
// them, as it would be after them.
bool HybridAStar::Search::driveArc(int idx, int dir, int level, bool reach) {
    const Node node = nodes[static_cast<size_t>(idx)];
    if (++arcGeneration == 0) {
        std::fill(arcDone.begin(), arcDone.end(), 0);
        std::fill(arcPosed.begin(), arcPosed.end(), 0);
        arcGeneration = 1;
    }
    const ArcEnd& end = arcEnds[arcIndex(dir, level)];
    arc[static_cast<size_t>(samples - 1)].rear = end.rear;
    arcPosed[static_cast<size_t>(samples - 1)] = arcGeneration;
    int used = samples, reachedAt = -1;
    for (int i = 1; reach && i <= samples; ++i) {
        if (goal.kind == LegGoal::Pass ? passed(arcSample(node.pose, dir, level, i), dir)
                                       : nearStaging(arcRear(node.pose, dir, level, i), dir)) {
            used = reachedAt = i;
            break;
        }
    }
    const Pose p = arcRear(node.pose, dir, level, used);
    Node next;
    next.parent = idx;
    next.direction = dir;
    next.curvature = curvatures[static_cast<size_t>(level + levels)];
    next.steer = level;
    next.length = settings.step * static_cast<float>(used) / static_cast<float>(samples);
    next.pose = p;
    const SearchCosts& costs = a.m_costs;
    float g = node.g + next.length * (dir < 0 ? costs.reverseFactor : 1.0f);
    if (node.direction != 0 && dir != node.direction) g += costs.gearChange;
    g += costs.steer * next.length * std::abs(static_cast<float>(level)) / static_cast<float>(levels);
    if (node.parent >= 0 || node.direction != 0)
        g += costs.steerChange * std::abs(static_cast<float>(level - node.steer)) / static_cast<float>(levels);
    const uint64_t key = end.key;
    if (reachedAt < 0) {
        const StateTable::State* state = states.find(key);
        if (state && (state->closed || state->bestG <= g)) return false;
    }
    // The car is where it is: the first arc away from the start may pass closer to a wall.
    const float margin = node.parent < 0 ? firstMargin : a.m_margin;
    float penalty = 0;
    for (int i = 1; i <= used; ++i) {
        const Sample& at = arcSample(node.pose, dir, level, i);
        const float centreGap = a.m_map.clearance(at.cx, at.cz);
        if (blocked(at, margin, centreGap)) return false;
        penalty += std::max(0.0f, shortfall(at, centreGap));
    }
    g += costs.clearanceWeight * penalty * settings.step / static_cast<float>(samples);
    next.g = g;
    if (reachedAt > 0) {
        if (goal.kind == LegGoal::Park) {
            std::vector<LegPoint> straight;
            if (!intoBay(p, straight)) return false;
            tail = std::move(straight);
        }
        nodes.push_back(next);
        goalNode = static_cast<int>(nodes.size()) - 1;
        return true;
    }
    StateTable::State& state = states[key];
    if (state.bestG <= g) return false;
    state.bestG = g;
    next.key = key;
    nodes.push_back(next);
    open.push({g + heuristic(arc[static_cast<size_t>(used - 1)]), static_cast<int>(nodes.size()) - 1});
    return false;
}

float HybridAStar::Search::wordCost(const RsPath& word, int direction) const {
    float c = 0;
    int dir = direction;
    for (const auto& s : word.segments) {
        int d = s.length < 0 ? -1 : 1;
        c += std::abs(s.length) * (d < 0 ? a.m_costs.reverseFactor : 1.0f);
        if (dir != 0 && d != dir) c += a.m_costs.gearChange;
        dir = d;
    }
    return c;
}

// Drives `word` from `from` in short steps into `out`; false if any of them touches. Most words
// that fail touch along one stretch of them, so every eighth step is looked at first, each worked
// out straight from the start of its segment as the full drive below reaches it.
bool HybridAStar::Search::tailClear(const Pose& from, const RsPath& word, std::vector<LegPoint>& out) const {
    const float radius = a.planRadius();
    struct Stretch {
        Pose start;
        float k, length;
        int steps, first;
    };
    std::array<Stretch, RsSegments::kMax> stretches;
    size_t count = 0;
    int total = 0;
    Pose p = from;
    for (const RsSegment& seg : word.segments) {
        float k = static_cast<float>(seg.turn) / radius;
        int n = std::max(1, static_cast<int>(std::ceil(std::abs(seg.length) / kRsSample)));
        stretches[count++] = {p, k, seg.length, n, total};
        total += n;
        p = ReedsShepp::advance(p, k, seg.length * static_cast<float>(n) / static_cast<float>(n));
    }
    auto stepAt = [&](const Stretch& st, int i) {
        return ReedsShepp::advance(st.start, st.k, st.length * static_cast<float>(i) / static_cast<float>(st.steps));
    };
    constexpr int kStride = 8;
    for (size_t j = 0; j < count; ++j)
        for (int g = stretches[j].first + (kStride - 1 - stretches[j].first % kStride); g < stretches[j].first + stretches[j].steps; g += kStride)
            if (blocked(sample(stepAt(stretches[j], g - stretches[j].first + 1)), a.m_margin)) return false;
    out.clear();
    for (size_t j = 0; j < count; ++j) {
        const Stretch& st = stretches[j];
        int dir = st.length < 0 ? -1 : 1;
        if (!out.empty()) out.back().point.curvature = st.k;
        for (int i = 1; i <= st.steps; ++i) {
            Pose q = stepAt(st, i);
            if ((st.first + i - 1) % kStride != kStride - 1 && blocked(sample(q), a.m_margin)) return false;
            out.push_back({{q.x, q.z, q.heading, st.k, 0}, dir});
        }
    }
    return true;
}

// The cheapest few Reeds-Shepp words from node `idx` to the goal's pose, checked in order of cost;
// the first that is clear (and, for a bay, leads straight in) ends the search. Words are driven to
// see whether they arrive only when their turn comes.
bool HybridAStar::Search::tryTail(int idx) {
    const Node& n = nodes[static_cast<size_t>(idx)];
    const float radius = a.planRadius();
    addWork(work, work::kTailTry);
    ReedsShepp::candidates(n.pose, goal.park, radius, words);
    order.clear();
    for (size_t i = 0; i < words.size(); ++i) {
        if (words[i].segments.empty()) continue;
        int last = words[i].segments.back().length < 0 ? -1 : 1;
        if (goal.direction != 0 && last != goal.direction) continue;
        order.push_back({wordCost(words[i], n.direction), i});
    }
    std::sort(order.begin(), order.end());
    int tried = 0;
    for (const auto& [cost, i] : order) {
        if (tried == kRsCandidates) break;
        if (!ReedsShepp::arrives(n.pose, goal.park, radius, words[i])) continue;
        ++tried;
        if (!tailClear(n.pose, words[i], pts)) continue;
        if (!pts.empty()) pts.back().point.curvature = 0;
        if (goal.kind == LegGoal::Park && !intoBay(goal.park, pts)) continue;
        tail = pts;
        goalNode = idx;
        nodes[static_cast<size_t>(idx)].g += cost;
        return true;
    }
    return false;
}

// The path from the start to node `from`, each arc sampled again, then the tail.
void HybridAStar::Search::reconstruct(int from) {
    std::vector<int> chain;
    for (int i = from; i >= 0; i = nodes[static_cast<size_t>(i)].parent) chain.push_back(i);
    std::reverse(chain.begin(), chain.end());
    auto& points = result.points;
    points.push_back({{startRear.x, startRear.z, startRear.heading, 0, 0}, startDirection >= 0 ? 1 : -1});
    for (size_t k = 1; k < chain.size(); ++k) {
        const Node& n = nodes[static_cast<size_t>(chain[k])];
        const Pose& p0 = nodes[static_cast<size_t>(n.parent)].pose;
        points.back().point.curvature = n.curvature;
        int steps = std::max(1, static_cast<int>(std::ceil(n.length / settings.sampleStep)));
        for (int i = 1; i <= steps; ++i) {
            Pose p = ReedsShepp::advance(p0, n.curvature, static_cast<float>(n.direction) * n.length * static_cast<float>(i) / static_cast<float>(steps));
            points.push_back({{p.x, p.z, p.heading, n.curvature, 0}, n.direction});
        }
        if (k == 1) points.front().direction = n.direction;
    }
    if (!tail.empty()) {
        points.back().point.curvature = tail.front().point.curvature;
        points.insert(points.end(), tail.begin(), tail.end());
    }
    if (points.size() > 1 && chain.size() == 1 && !tail.empty()) points.front().direction = tail.front().direction;
    result.ok = true;
    result.cost = nodes[static_cast<size_t>(from)].g;
    for (size_t i = 1; i < points.size(); ++i)
        if (points[i].direction != points[i - 1].direction) ++result.gearChanges;
}

HybridAStar::HybridAStar(const CollisionMap& map, const CarDims& car, float planSteer, float margin, SearchCosts costs)
    : m_map(map), m_car(car), m_planSteer(planSteer), m_margin(margin), m_costs(costs) {}

float HybridAStar::planRadius() const { return 1.0f / m_car.curvature(m_planSteer); }

LegResult HybridAStar::plan(const Pose& startRear, int startDirection, const LegGoal& goal, const GoalDistance& guide,
                            const SearchSettings& settings, const std::vector<OrientedBox>& keepOut, PlanWork* work) const {
    return Search(*this, startRear, startDirection, goal, guide, settings, keepOut, work).run();
}

} // namespace kb::game::autopilot
