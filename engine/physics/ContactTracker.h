#pragma once
// Which pairs of collision objects touch, step by step, and which of them are new. A pair counts as
// touching while one of its manifolds has points; it is forgotten after kGraceSteps steps without
// any (a manifold dropped and rebuilt for one step is not a new touch), or at once when one side
// leaves the world.
#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace kb::physics_detail {

class ContactTracker {
public:
    static constexpr int64_t kGraceSteps = 2;

    // True when the pair was not touching before this step.
    bool touch(uint32_t a, uint32_t b, int64_t step);
    // Forgets pairs that have not been touched for more than kGraceSteps steps, `step` included.
    void endStep(int64_t step);
    void forget(uint32_t id);
    void clear() { m_pairs.clear(); }
    size_t size() const { return m_pairs.size(); }

private:
    static uint64_t key(uint32_t a, uint32_t b) {
        return a < b ? (uint64_t(a) << 32 | b) : (uint64_t(b) << 32 | a);
    }
    std::unordered_map<uint64_t, int64_t> m_pairs; // pair -> last step it was touching
};

} // namespace kb::physics_detail
