/*
 * Paces a loop against one stored due time, which wait() compares with the clock, waits out and
 * then advances by one period.
 */
#include "FramePacer.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace kb {

namespace {
double steadySeconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
void sleepSeconds(double s) { std::this_thread::sleep_for(std::chrono::duration<double>(s)); }
} // namespace

// A zero, negative or NaN period becomes 1/60 s, so wait() never divides by zero.
FramePacer::FramePacer(double period, Clock clock, Sleep sleep)
    : m_period(period > 0 ? period : 1.0 / 60.0), m_clock(clock ? std::move(clock) : Clock(steadySeconds)),
      m_sleep(sleep ? std::move(sleep) : Sleep(sleepSeconds)) {}

void FramePacer::wait() {
    double now = m_clock();
    if (m_due < 0) {
        m_due = now;
    } else if (now - m_due > m_period) {
        // More than a frame behind: those frames are not made up.
        m_dropped += static_cast<int64_t>(std::floor((now - m_due) / m_period));
        // Period 10 ms, due at 100, now 135: three frames are dropped and the next is due at 145.
        m_due = now;
    }
    while (now < m_due) {
        const double left = m_due - now;
        if (left > kSpinSeconds) m_sleep(left - kSpinSeconds);
        else std::this_thread::yield();
        now = m_clock();
    }
    // Added to the due time, not to now, so oversleeping does not accumulate.
    m_due += m_period;
}

} // namespace kb
