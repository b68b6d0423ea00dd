#pragma once
// What the last frame cost the renderer, for tests, the benchmark and the debug overlay.
#include <cstdint>

namespace kb {

struct RenderStats {
    int drawCalls = 0;    // every draw call of the frame, all passes
    int sceneDrawCalls = 0; // of the camera pass (without shadows, mirror, sky and UI)
    int batches = 0;      // mesh x texture groups of the 3D scene
    int instances = 0;    // objects drawn (wheels included)
    int64_t triangles = 0;
    int uiQuads = 0;
    int64_t frames = 0;
};

} // namespace kb
