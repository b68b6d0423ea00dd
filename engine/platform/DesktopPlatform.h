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
// Every frame is 1/60 s of game time, and the loop runs 60 of them a second: vsync holds it where
// the display runs at 60 Hz, the loop's own pacer (FramePacer) everywhere else. A machine that
// cannot keep up runs fewer frames, each still 1/60 s: the game slows down rather than taking bigger
// steps, since the game's per-frame quantities (fuel, the second chance's count) mean the same on
// every display only that way.
// When the window loses focus or is minimised the loop stops stepping frames and the sound holds;
// both go on where they were when it comes back, without the lost time as one long frame. The same
// happens while something holds the game (gameHeld: a full-screen ad, as its own activity takes a
// phone's screen), except that the screen is still drawn and what holds the game takes the input.
//
//   auto platform = DesktopPlatform::create(engine, options, error);
//   if (!platform) { ...headless instead... }
//   return platform->runLoop(engine);
#include "engine/core/Engine.h"
#include "engine/render/UiLayout.h"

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
    // The loop holds 60 frames a second (false: as fast as it goes, for tests that step it).
    bool paced = true;
    bool shadows = true;
    // Try a desktop GL 3.3 core context before GLES 3.0 (the shaders are written for both).
    bool desktopGL = false;
    // Seconds on a steady clock, for the pacer; tests give their own. Default: SDL's performance counter.
    std::function<double()> clock;
    // True while another activity holds the game (asked once a turn of the loop): its frames stop
    // as when the window is away, the sound holds, keys and presses held go; the last frame is
    // drawn again each turn with the overlays over it, and presses and keys reach the overlays.
    std::function<bool()> gameHeld;
    // Runs once a turn while the game is held, with the turn's 1/60 s: the holder's own clock.
    std::function<void(double)> whileHeld;
};

class DesktopPlatform {
public:
    // Game time in every frame of a window.
    static constexpr float kFrameSeconds = 1.0f / 60.0f;

    // Opens the window, the context and the renderer and adds the platform's systems to `engine`.
    // Null with `error` set when there is no display or no usable GL; the caller may then run
    // headless.
    static std::unique_ptr<DesktopPlatform> create(Engine& engine, const DesktopOptions& options, std::string& error);
    ~DesktopPlatform();
    DesktopPlatform(const DesktopPlatform&) = delete;
    DesktopPlatform& operator=(const DesktopPlatform&) = delete;

    // Frames until the engine quits (or maxFrames); 0, or 1 when the screenshot could not be written.
    int runLoop(Engine& engine);
    // One turn of the loop: events, then a frame unless the window is away or the game is held
    // (held: the frame is drawn again, not stepped), then the wait for the next turn. False when
    // the loop should end.
    bool runFrame(Engine& engine);

    // Unfocused, minimised or held: frames are not stepped.
    bool suspended() const;
    // Held by gameHeld as of the last turn.
    bool held() const;
    // How the loop keeps its 60 frames a second now.
    enum class Pacing { None, Vsync, Loop };
    Pacing pacing() const;
    // Writes the frame just drawn as a PNG.
    bool saveScreenshot(const std::string& path);
    // The frame just drawn, rows top to bottom.
    bool readFrame(std::vector<uint8_t>& rgba, int& width, int& height);
    int drawableWidth() const;
    int drawableHeight() const;
    // The part of the drawable the game is drawn in: all of it, or in a tall window a band with
    // bars above and below (UiLayout::gameViewport). The layout, the overlays and the game's
    // pointer positions are in its pixels.
    UiLayout::Viewport gameViewport() const;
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
