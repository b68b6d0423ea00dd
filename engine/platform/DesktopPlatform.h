#pragma once
// The game in a window (SDL2): a resizable landscape window with a GLES 3 context (desktop GL 3.3
// core where ES is not offered), the GL renderer, the sound device, and every device as input:
//  - keys go to InputState::keysDown as lower-case SDL key names and press buttons through
//    EventSystem::pressKey ("return" presses the selected one; Tab and the gamepad's d-pad move
//    the selection); the mouse and fingers press the topmost visible interactable Button or Toggle
//    under them through EventSystem::click (a press is a release over what was pressed, with
//    hover and pressed looks meanwhile), or hold the on-screen driving controls;
//  - a gamepad (SDL_GameController) fills the gamepad fields, a device accelerometer the tilt;
//  - closing the window quits the engine.
// When the window loses focus or is minimised the loop stops stepping frames and the sound holds;
// both go on where they were when it comes back, without the lost time as one long frame.
//
//   auto platform = DesktopPlatform::create(engine, options, error);
//   if (!platform) { ...headless instead... }
//   return platform->runLoop(engine);
#include "engine/core/Engine.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kb {

class GlRenderer;
class SdlAudio;

struct DesktopOptions {
    int width = 1280, height = 720;
    bool hidden = false;            // no visible window (tests, screenshots)
    std::string title = "Kerbloom";
    std::string screenshotPath;     // a PNG of frame `screenshotFrame` (1 = the first frame)
    int64_t screenshotFrame = -1;
    int64_t maxFrames = -1;         // runLoop ends after this many frames (-1: until quit)
    bool audio = true;              // open the sound device (none: silent, never an error)
    bool vsync = true;
    int maxFps = 240;               // without vsync the loop waits to stay below this (0: no wait)
    bool shadows = true;
    // Try a desktop GL 3.3 core context before GLES 3.0 (the shaders are written for both).
    bool desktopGL = false;
    // Seconds on a steady clock; tests give their own. Default: SDL's performance counter.
    std::function<double()> clock;
};

class DesktopPlatform {
public:
    // Opens the window, the context and the renderer and adds the platform's systems to `engine`.
    // Null with `error` set when there is no display or no usable GL; the caller may then run
    // headless.
    static std::unique_ptr<DesktopPlatform> create(Engine& engine, const DesktopOptions& options, std::string& error);
    ~DesktopPlatform();
    DesktopPlatform(const DesktopPlatform&) = delete;
    DesktopPlatform& operator=(const DesktopPlatform&) = delete;

    // Frames until the engine quits (or maxFrames); 0, or 1 when the screenshot could not be written.
    int runLoop(Engine& engine);
    // One turn of the loop: events, then a frame unless the window is away. False when the loop
    // should end.
    bool runFrame(Engine& engine);

    // Unfocused or minimised: frames are not stepped.
    bool suspended() const;
    // Writes the frame just drawn as a PNG.
    bool saveScreenshot(const std::string& path);
    // The frame just drawn, rows top to bottom.
    bool readFrame(std::vector<uint8_t>& rgba, int& width, int& height);
    int drawableWidth() const;
    int drawableHeight() const;
    GlRenderer* renderer();
    SdlAudio* audio();
    // "offscreen", "x11", "wayland" ...
    std::string videoDriver() const;
    int64_t framesStepped() const;

    struct Impl;

private:
    DesktopPlatform();
    std::shared_ptr<Impl> m_impl;
};

} // namespace kb
