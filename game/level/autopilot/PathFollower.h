#pragma once
// Drives a planned path with nothing but the car's pose and speed: a look-ahead (pure pursuit)
// steering law on the rear axle, forwards and backwards, and a low-speed PI speed control that
// cruises at about 5 m/s forwards and 1.5 m/s backwards, slows for curves and before the end of
// every stretch, stops at each change of direction and turns the wheel standing still before
// setting off the other way.
#include "CarDims.h"
#include "Path.h"

#include "engine/platform/Input.h"

namespace kb::game::autopilot {

struct FollowerOptions {
    float cruiseSpeed = 5.0f;     // m/s forwards
    float reverseSpeed = 1.5f;    // m/s backwards
    float minSpeed = 0.5f;        // creeping speed near the end of a stretch
    float brakingPlan = 1.2f;     // m/s^2 the speed profile allows when slowing for an end
    float lateralAccel = 1.5f;    // m/s^2 in curves
    float lookAhead = 1.6f;       // metres, plus lookAheadPerSpeed * speed
    float lookAheadPerSpeed = 0.35f;
    float kp = 0.6f, ki = 0.4f;   // throttle per m/s of speed error, and per m of accumulated error
    float brakeGain = 0.8f;       // brake per m/s of excess speed
    float stopTolerance = 0.08f;  // metres from the end of a stretch that count as there
    float standstill = 0.05f;     // m/s
    float wheelSeconds = 0.6f;    // time to swing the wheel from lock to lock standing still
    float lostDistance = 1.5f;    // metres off the path after which the follower gives up
    // Near walls the car slows down: speed limit = tightSpeed + tightGain * (gap - tightGap).
    float tightSpeed = 1.0f, tightGain = 4.0f, tightGap = 0.1f;
    float straightBonus = 1.5f; // m/s more on straight stretches, where the car holds its line
    float baySpeed = 1.5f;      // m/s over the last few metres into the bay
};

class PathFollower {
public:
    PathFollower(const CarDims& car, FollowerOptions options = {});

    // Starts with the car standing: the wheel is turned for the first stretch before it moves.
    void setPath(Path path);
    const Path& path() const { return m_path; }

    // `pose` is the car's centre, `speed` its signed speed along its heading (negative backwards).
    DriveCommand drive(const Pose& pose, float speed, float dt);

    // Stopped at the end of the last stretch.
    bool finished() const { return m_state == State::Done; }
    // Too far from the path to follow it; the caller should plan again from where the car is.
    bool lost() const { return m_lost; }
    bool onLastStretch() const { return !m_path.segments.empty() && m_segment + 1 == m_path.segments.size(); }
    int stretchDirection() const { return m_path.segments.empty() ? 1 : m_path.segments[m_segment].direction; }
    // Metres left on the stretch being driven.
    float remainingOnStretch() const;
    // The path runs straight where the car is now.
    bool onStraight() const;
    // The route stop the car is heading for (see PathPoint::stop).
    int currentStop() const;
    size_t segmentIndex() const { return m_segment; }
    // True in the call in which the car came to a stop at a change of direction: a good moment to
    // plan again from where it really is.
    bool stoppedToTurn() const { return m_stoppedToTurn; }
    // How far the rear axle is from the start of the stretch about to be driven (metres, radians).
    void offsetFromStretch(const Pose& centre, float& distance, float& heading) const;
    // Distance from the rear axle to the stretch being driven, at the last call.
    float crossTrack() const { return m_crossTrack; }

private:
    enum class State { Driving, Stopping, Turning, Done };

    // Nearest point of the current stretch, searched forward from the last one.
    void updateProgress(const Pose& rear);
    float steerFor(const Pose& rear, const PathSegment& seg, size_t from, float speed) const;
    // The fastest the car may go now so that it can still slow down in time for every curve and
    // tight spot within `distance` metres.
    float speedLimitAhead(float distance) const;

    CarDims m_car;
    FollowerOptions m_opt;
    Path m_path;
    std::vector<std::vector<float>> m_arc; // distance along each stretch at each point
    size_t m_segment = 0;
    size_t m_index = 0;
    float m_along = 0;    // distance along the current stretch of the nearest point
    float m_integral = 0;
    float m_turnTimer = 0;
    float m_turnSeconds = 0;
    float m_lastSteer = 0;
    State m_state = State::Done;
    bool m_lost = false;
    bool m_stoppedToTurn = false;
    float m_crossTrack = 0;
};

} // namespace kb::game::autopilot
