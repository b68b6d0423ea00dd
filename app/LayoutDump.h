#pragma once
// --layout FILE --layout-at N[,N...]: at each of those frames, where things are on the screen, as
// one JSON object a line, for tests that judge a screen from its layout rather than its pixels:
//   {"frame": N, "scene": "...", "width": W, "height": H, "fullScreenAd": false,
//    "panels": ["MainCanvas", ...],          the active children of every canvas
//    "buttons": [{"path", "rect", "interactable", "reachable"}],   every button a player sees
//    "banners": [{"position", "rect"}],      every banner shown
//    "toast": {"text", "rect"} or null,
//    "marker": {"inFront", "ndc", "rect"} or null,   the bay's marker, through the camera
//    "car": {"rect"} or null}                        the player's car, through the camera
// Rects are [x0, y0, x1, y1] in window pixels from the top left. The layout is the one the renderer
// draws that frame (taken in the render phase, on the same canvases); headless it is laid out for
// the --size the window would have.
#include "engine/core/Engine.h"

#include <functional>
#include <string>
#include <vector>

namespace kb::app {

class LayoutDump final : public EngineSystem {
public:
    using SizeSource = std::function<void(int& w, int& h)>;
    LayoutDump(Engine& engine, std::string path, std::vector<int64_t> frames, SizeSource size);
    void render() override;
    // The line for the frame now.
    std::string describe(int w, int h) const;

private:
    Engine& m_engine;
    std::string m_path;
    std::vector<int64_t> m_frames;
    SizeSource m_size;
    bool m_started = false;
};

} // namespace kb::app
