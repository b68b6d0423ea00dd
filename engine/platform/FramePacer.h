#pragma once
// Holds a window's loop at a fixed rate when the display's vsync does not: 60 frames a second on a
// 120, 144 or 240 Hz display, with vsync off, or on a display that is not one (offscreen, Xvfb).
// The game's frame is always 1/60 s of game time, so the loop's rate is the game's speed: a loop
// at 110 a second plays the game almost twice as fast.
//
// Each wait() returns when the next frame is due on a fixed schedule (the first at once), sleeping
// most of the time left and spinning the last part, since a sleep may wake a millisecond or more
// late. A frame that ends a little late is made up by starting the next one at once, so the
// average rate holds. One that ends more than a whole frame late (a slow machine, a long scene
// load) starts the schedule afresh: the frames it missed are dropped, and the game slows down
// rather than catching up in a burst of frames or taking bigger steps.
//
//   FramePacer pacer(1.0 / 60);
//   for (;;) { pacer.wait(); frame(); }
#include <cstdint>
#include <functional>

namespace kb {

class FramePacer {
public:
    using Clock = std::function<double()>;      // seconds on a steady clock
    using Sleep = std::function<void(double)>;  // sleeps about this many seconds
    // Sleeps are cut this much short of when a frame is due; the rest is spun.
    static constexpr double kSpinSeconds = 0.002;

    // `clock` and `sleep` default to the steady clock and the thread's sleep.
    explicit FramePacer(double periodSeconds, Clock clock = {}, Sleep sleep = {});

    // Waits until the next frame is due.
    void wait();
    // The next wait() starts a fresh schedule and returns at once (after time away from the game).
    void reset() { m_due = -1; }

    double period() const { return m_period; }
    // Frames the schedule gave up on, being more than a frame late.
    int64_t dropped() const { return m_dropped; }

private:
    double m_period;
    Clock m_clock;
    Sleep m_sleep;
    double m_due = -1; // when the next frame is due; negative: no schedule yet
    int64_t m_dropped = 0;
};

} // namespace kb
