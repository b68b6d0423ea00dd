#include "QualityLadder.h"

#include <algorithm>

namespace kb {

const std::vector<QualityRung>& QualityLadder::rungs() {
    static const std::vector<QualityRung> kRungs = {
        {1.0f, 0}, {0.85f, 1024}, {0.7f, 1024}, {0.6f, 512}, {0.5f, 512}, {0.4f, 256},
    };
    return kRungs;
}

bool QualityLadder::addFrame(double seconds) {
    if (!m_adjustable || !(seconds > 0) || seconds > 1.0) return false; // a stall (tab away) says nothing
    if (m_settle > 0) {
        --m_settle;
        return false;
    }
    m_window.push_back(seconds);
    if (static_cast<int>(m_window.size()) < kWindow) return false;
    std::nth_element(m_window.begin(), m_window.begin() + kWindow / 2, m_window.end());
    m_lastMedian = m_window[kWindow / 2];
    m_window.clear();
    const int last = static_cast<int>(rungs().size()) - 1;
    int next = m_index;
    if (m_lastMedian > kBudget && m_index < last) {
        next = m_index + 1;
        // Came straight down from the rung just tried: wait longer before trying it again.
        if (m_holdWindows < 0) {
            m_holdWindows = m_nextHold;
            m_nextHold = std::min<int64_t>(m_nextHold * 2, 1 << 20);
        }
    } else if (m_lastMedian < kRoom && m_index > 0) {
        if (m_holdWindows > 0) {
            --m_holdWindows;
        } else {
            next = m_index - 1;
            m_holdWindows = -1; // on trial: a failure in the next window counts
        }
    } else if (m_holdWindows < 0) {
        m_holdWindows = 0; // the rung tried holds
        m_nextHold = 4;
    }
    if (next == m_index) return false;
    m_index = next;
    m_settle = kSettle;
    return true;
}

} // namespace kb
