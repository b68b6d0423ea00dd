#pragma once
// How much of a frame a slow device can afford, set from the frame times it measures: each rung
// draws the world at fewer pixels and with a smaller shadow map than the one above. A window of
// frames slower than the budget steps down; a window with plenty of room steps back up, and a
// rung that proved too slow is tried again only after a wait that doubles each time it fails.
// A device that draws with a GPU stays at the top rung whatever its frame times.
//
//   QualityLadder ladder(renderer.softwareRasteriser());
//   every frame: if (ladder.addFrame(seconds)) renderer.setQuality(ladder.rung().scale, ladder.rung().shadowMapSize);
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kb {

struct QualityRung {
    float scale;       // of the drawable's width and height the world is drawn at
    int shadowMapSize; // 0: the renderer's default for the device
};

class QualityLadder {
public:
    static const std::vector<QualityRung>& rungs(); // the top (full quality) first
    // 30 fps with a little to spare; room to step up below 45 fps' frame time.
    static constexpr double kBudget = 1.0 / 32.0;
    static constexpr double kRoom = 1.0 / 45.0;
    static constexpr int kWindow = 30;  // frames measured for one decision
    static constexpr int kSettle = 5;   // frames after a change left out (the new targets are made)

    explicit QualityLadder(bool adjustable) : m_adjustable(adjustable) {}
    // One frame's time, in seconds. True when the rung changed with it.
    bool addFrame(double seconds);
    int index() const { return m_index; }
    const QualityRung& rung() const { return rungs()[static_cast<size_t>(m_index)]; }
    bool adjustable() const { return m_adjustable; }
    // The median of the last window decided on, 0 before the first.
    double lastMedian() const { return m_lastMedian; }

private:
    bool m_adjustable;
    int m_index = 0;
    int m_settle = kSettle;
    std::vector<double> m_window;
    double m_lastMedian = 0;
    // Windows to wait before the rung above may be tried again, and the wait after its next failure.
    int64_t m_holdWindows = 0;
    int64_t m_nextHold = 4;
};

} // namespace kb
