#pragma once
// --stats: the wall time of every frame and what the frame did, told at exit in four lines:
//   frames 12000
//   frame median_us 36 p99_us 88 worst_us 102000 at 5321 (plan)
//   frame-not-load worst_us 2100 at 777 (frame)
//   scene-load longest_us 9100 (GamePlay 2)
// A frame's kind is `load` when it replaced the scene, `plan` when the autopilot had a plan on its
// way as it began (it may have waited for it), `frame` otherwise. A frame is one engine step: input,
// logic, physics and drawing; the wait for the display's buffer swap is not in it. A scene load is
// the replacement alone (the new scene built, the old one torn down, the new one's awake), the
// first scene's included.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kb {
class Engine;
}

namespace kb::app {

class FrameStats {
public:
    // Watches `engine`'s steps from now until the stats go (or the engine does). `planning` says
    // whether a plan is on its way; empty: never.
    FrameStats(Engine& engine, std::function<bool()> planning);
    ~FrameStats();
    FrameStats(const FrameStats&) = delete;
    FrameStats& operator=(const FrameStats&) = delete;

    // The four lines, each ending in a newline.
    std::string report() const;

    // One step of `seconds`; public so the statistics can be checked without a clock.
    enum class Kind { Frame, Plan, Load };
    void record(int64_t frame, double seconds, Kind kind);
    void recordLoad(const std::string& scene, double seconds);

private:
    void stepped(double seconds);

    Engine& m_engine;
    std::function<bool()> m_planning;
    bool m_planned = false;     // a plan was on its way as the current frame began
    uint64_t m_loadsSeen = 0;
    struct Worst {
        double seconds = -1;
        int64_t frame = 0;
        Kind kind = Kind::Frame;
    };
    std::vector<double> m_frames;
    Worst m_worst, m_worstNotLoad;
    double m_longestLoad = -1;
    std::string m_longestLoadScene;
};

} // namespace kb::app
