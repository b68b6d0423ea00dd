#pragma once
// Shortest-path words for a car that drives forwards and backwards on arcs of one radius
// (Reeds and Shepp, 1990): the planner's last step into a bay. Poses are rear-axle poses in
// the game's convention (heading grows turning right; see OrientedBox.h).
#include "game/level/maps/OrientedBox.h"

#include <array>
#include <vector>

namespace kb::game::autopilot {

struct RsSegment {
    int turn = 0;       // +1 heading grows (right, driving forwards), -1 shrinks, 0 straight
    float length = 0;   // metres, negative when driving backwards
};

// At most five segments, kept in place: the planner asks for dozens of words at every try.
class RsSegments {
public:
    static constexpr size_t kMax = 5;
    void push_back(const RsSegment& s) { m_items[m_size++] = s; }
    void clear() { m_size = 0; }
    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const RsSegment& operator[](size_t i) const { return m_items[i]; }
    const RsSegment& front() const { return m_items[0]; }
    const RsSegment& back() const { return m_items[m_size - 1]; }
    const RsSegment* begin() const { return m_items.data(); }
    const RsSegment* end() const { return m_items.data() + m_size; }

private:
    std::array<RsSegment, kMax> m_items{};
    size_t m_size = 0;
};

struct RsPath {
    RsSegments segments;
    float length() const;
};

// The part of an advance that depends only on the curvature and the distance, for arcs that recur.
struct ArcStep {
    float half = 0;  // half the turn, radians
    float chord = 0; // metres from the start to the end
    static ArcStep of(float k, float distance);
};

class ReedsShepp {
public:
    // Every word that joins `from` to `to` with turns of `radius`, each checked by driving it.
    static std::vector<RsPath> paths(const Pose& from, const Pose& to, float radius);
    // The words of every formula into `out` (which keeps its storage), not yet driven: a formula
    // used outside its domain gives a word that does not arrive. paths() keeps those that arrive().
    static void candidates(const Pose& from, const Pose& to, float radius, std::vector<RsPath>& out);
    static bool arrives(const Pose& from, const Pose& to, float radius, const RsPath& word);
    // Where a rear axle ends after `distance` metres (negative: backwards) on curvature `k`.
    static Pose advance(const Pose& p, float k, float distance) { return advance(p, ArcStep::of(k, distance)); }
    static Pose advance(const Pose& p, const ArcStep& step);
};

} // namespace kb::game::autopilot
