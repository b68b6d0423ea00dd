/*
 * Keeps one map entry per unordered pair with the last step it touched; touch() refreshes it and
 * endStep() ages it out.
 */
#include "ContactTracker.h"

namespace kb::physics_detail {

bool ContactTracker::touch(uint32_t a, uint32_t b, int64_t step) {
    auto [it, inserted] = m_pairs.try_emplace(key(a, b), step);
    it->second = step;
    return inserted;
}

void ContactTracker::endStep(int64_t step) {
    // A pair last touched at step 10 survives steps 11 and 12 and goes at 13.
    std::erase_if(m_pairs, [step](const auto& p) { return step - p.second > kGraceSteps; });
}

void ContactTracker::forget(uint32_t id) {
    std::erase_if(m_pairs, [id](const auto& p) {
        return uint32_t(p.first >> 32) == id || uint32_t(p.first & 0xffffffffu) == id;
    });
}

} // namespace kb::physics_detail
