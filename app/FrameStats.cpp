/*
 * Measures how long the engine's steps take and sums them up at exit. The constructor hangs a
 * callback on the engine, which hands each step's duration to stepped(); that sorts it into a
 * kind, stores it and updates the two worst cases. Whether a plan was pending is sampled at the
 * end of one step and used to classify the next. report() only reads what has gathered, so it can
 * be called at any point.
 */
#include "FrameStats.h"

#include "engine/core/Engine.h"

#include <algorithm>
#include <cmath>

namespace kb::app {

namespace {

// Rounds to the nearest microsecond, so 0.0000364 s gives 36. The -1 that marks "nothing recorded
// yet" comes out as 0.
int64_t micros(double seconds) { return seconds <= 0 ? 0 : static_cast<int64_t>(std::llround(seconds * 1e6)); }

const char* kindName(FrameStats::Kind k) {
    switch (k) {
    case FrameStats::Kind::Load: return "load";
    case FrameStats::Kind::Plan: return "plan";
    case FrameStats::Kind::Frame: break;
    }
    return "frame";
}

} // namespace

FrameStats::FrameStats(Engine& engine, std::function<bool()> planning)
    : m_engine(engine), m_planning(std::move(planning)) {
    // The scene already on (the first one, loaded before the frames start) counts as a load.
    const auto& last = engine.lastSceneLoad();
    if (last.count > 0) recordLoad(last.name, last.seconds);
    // Without this the first step would see a changed load count and be filed as a load that
    // happened before it.
    m_loadsSeen = last.count;
    m_planned = m_planning && m_planning();
    m_frames.reserve(1 << 14);
    // The callback holds a bare `this`, so the destructor has to take it off again.
    engine.setStepObserver([this](double s) { stepped(s); });
}

FrameStats::~FrameStats() { m_engine.setStepObserver({}); }

void FrameStats::stepped(double seconds) {
    const auto& last = m_engine.lastSceneLoad();
    Kind kind = m_planned ? Kind::Plan : Kind::Frame;
    if (last.count != m_loadsSeen) {
        kind = Kind::Load;
        recordLoad(last.name, last.seconds);
        m_loadsSeen = last.count;
    }
    record(m_engine.frameCount(), seconds, kind);
    // The next frame begins with what this one left.
    m_planned = m_planning && m_planning();
}

void FrameStats::record(int64_t frame, double seconds, Kind kind) {
    m_frames.push_back(seconds);
    // Strictly greater, so of two equally slow frames the earlier one is reported. Starting from
    // -1 lets even a frame of 0 s register.
    if (seconds > m_worst.seconds) m_worst = {seconds, frame, kind};
    if (kind != Kind::Load && seconds > m_worstNotLoad.seconds) m_worstNotLoad = {seconds, frame, kind};
}

void FrameStats::recordLoad(const std::string& scene, double seconds) {
    if (seconds > m_longestLoad) {
        m_longestLoad = seconds;
        m_longestLoadScene = scene;
    }
}

std::string FrameStats::report() const {
    std::vector<double> sorted = m_frames;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    // With an even count this takes the upper of the two middle values: index 2 of 4.
    const double median = n ? sorted[n / 2] : 0;
    // Nearest rank: the smallest time that at least 99 % of the frames do not exceed.
    const double p99 = n ? sorted[static_cast<size_t>(std::ceil(0.99 * static_cast<double>(n))) - 1] : 0;
    auto worst = [](const Worst& w) {
        return "worst_us " + std::to_string(micros(w.seconds)) + " at " + std::to_string(w.frame) + " (" +
               kindName(w.kind) + ")";
    };
    std::string out;
    out += "frames " + std::to_string(n) + "\n";
    out += "frame median_us " + std::to_string(micros(median)) + " p99_us " + std::to_string(micros(p99)) + " " +
           worst(m_worst) + "\n";
    out += "frame-not-load " + worst(m_worstNotLoad) + "\n";
    out += "scene-load longest_us " + std::to_string(micros(m_longestLoad)) + " (" +
           (m_longestLoadScene.empty() ? std::string("none") : m_longestLoadScene) + ")\n";
    return out;
}

} // namespace kb::app
