#pragma once
// The renderer of a run without a window: it draws nothing and touches no GL, but counts the frames
// it was asked to draw, so a headless run can check that the render phase happened.
#include "RenderStats.h"

#include "engine/core/Engine.h"

namespace kb {

class NullRenderer final : public EngineSystem {
public:
    void render() override { ++m_stats.frames; }
    const RenderStats& stats() const { return m_stats; }

private:
    RenderStats m_stats;
};

} // namespace kb
