// The desktop platform through SDL's offscreen video and dummy audio drivers: quitting, the
// focus pause, keys, mouse and touch in the game's units, screenshots and the frame limit.
#include "engine/audio/AudioSource.h"
#include "engine/audio/SdlAudio.h"
#include "engine/platform/DesktopPlatform.h"
#include "engine/platform/Input.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/UiLayout.h"
#include "engine/ui/EventSystem.h"
#include "tests/support/Waiting.h"
#include "tests/support/SceneFixture.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace kb {
namespace {

// Drives the desktop platform without a real window or sound device: tests push events into SDL's
// queue, run frames and read the results from the engine. Time comes from a fake clock that frame
// moves on by 1/60 s, so apart from the sound device's own thread nothing depends on real time. In
// the scene below, clicking the button or pressing its hotkey calls Play on the sound, so
// playCount tells how many presses got through.
const char* kScene = R"({"objects": [
  {"name": "Sound", "id": "sound", "components": [{"type": "AudioSource", "fields": {"clip": "music", "loop": true}}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Back", "components": [
      {"type": "RectTransform", "fields": {"size": [300, 120]}},
      {"type": "Image", "fields": {"sprite": "button"}},
      {"type": "Button", "fields": {"hotkey": "escape", "onClick": [{"target": "#sound", "method": "Play"}]}}]}]}
]})";

class Desktop : public test::SceneFixture {
protected:
    // SDL picks its drivers when its video and audio start, so the variables must be set before
    // the first platform is created. The component types must be registered before a scene naming
    // them is loaded.
    static void SetUpTestSuite() {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        registerUiTypes();
        registerRenderTypes();
        registerAudioTypes();
    }
    void SetUp() override {
        test::SceneFixture::SetUp();
        EngineConfig cfg;
        cfg.contentDir = m_content.path();
        cfg.headless = false;
        // The base fixture's engine is replaced by one that is not headless, over the same content
        // folder.
        m_engine = std::make_unique<Engine>(cfg);
        writeScene("Desk", kScene);
        ASSERT_TRUE(eng().loadSceneNow("Desk"));
    }
    void TearDown() override {
        // The platform was created on top of the engine, so it is torn down while the engine is
        // still alive.
        platform.reset();
        m_engine.reset();
    }
    // Hidden, vsync and pacing are forced so frames run as fast as the machine allows. A clock set
    // by the caller is kept; otherwise the platform reads now afresh on each call.
    void start(DesktopOptions o = {}) {
        o.hidden = true;
        o.vsync = false;
        o.paced = false;
        if (!o.clock) o.clock = [this] { return now; };
        std::string error;
        platform = DesktopPlatform::create(eng(), o, error);
        ASSERT_TRUE(platform) << error;
    }
    bool frame() {
        now += 1.0 / 60.0;
        return platform->runFrame(eng());
    }
    // SDL copies the event into its queue, so the local may go out of scope; the platform sees it
    // at the next frame.
    void window(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        SDL_PushEvent(&e);
    }
    void keyEvent(Uint32 type, SDL_Keycode k) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = k;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&e);
    }
    AudioSource* sound() { return eng().find("Sound")->get<AudioSource>(); }

    double now = 0;
    std::unique_ptr<DesktopPlatform> platform;
};

TEST_F(Desktop, ClosingTheWindowQuitsTheEngine) {
    start();
    EXPECT_TRUE(frame());
    SDL_Event e{};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    EXPECT_FALSE(frame());
    EXPECT_TRUE(eng().quitRequested());
}

TEST_F(Desktop, AwayFromTheWindowNoFramesAreSteppedAndTimeDoesNotJump) {
    start();
    for (int i = 0; i < 3; ++i) frame();
    const int64_t frames = eng().frameCount();
    const double time = eng().time();
    window(SDL_WINDOWEVENT_FOCUS_LOST);
    for (int i = 0; i < 5; ++i) {
        now += 2.0; // ten seconds pass while the player is elsewhere
        // Being away is not quitting, so the result stays true while no frame is stepped.
        EXPECT_TRUE(platform->runFrame(eng()));
    }
    EXPECT_TRUE(platform->suspended());
    EXPECT_EQ(eng().frameCount(), frames);
    EXPECT_DOUBLE_EQ(eng().time(), time);
    window(SDL_WINDOWEVENT_FOCUS_GAINED);
    frame(); // handles the event, still away
    frame();
    EXPECT_FALSE(platform->suspended());
    EXPECT_GT(eng().frameCount(), frames);
    // The clock moved ten seconds, yet the first step after coming back may be no longer than an
    // ordinary frame.
    EXPECT_LE(eng().unscaledDeltaTime(), 1.0f / 60.0f + 1e-4f);
    EXPECT_LT(eng().time() - time, 0.05) << "the time away is not one long frame";
    // Minimising works the same way.
    const int64_t before = eng().frameCount();
    window(SDL_WINDOWEVENT_MINIMIZED);
    frame();
    frame();
    EXPECT_EQ(eng().frameCount(), before);
    window(SDL_WINDOWEVENT_RESTORED);
    frame();
    frame();
    EXPECT_GT(eng().frameCount(), before);
}

TEST_F(Desktop, AwayFromTheWindowTheSoundHoldsAndGoesOnWhereItWas) {
    DesktopOptions o;
    o.audio = true;
    start(o);
    ASSERT_NE(platform->audio(), nullptr) << "the dummy driver gives a device";
    EXPECT_EQ(platform->audio()->driver(), "dummy");
    sound()->play();
    frame();
    MixerCore& mixer = platform->audio()->mixer();
    // The device's thread plays at its own pace, slower on a busy machine: wait for it to have
    // played something rather than for a fixed time.
    ASSERT_TRUE(test::pollUntil([&] { return mixer.position(*sound()) > 0; })) << "the device never played";
    window(SDL_WINDOWEVENT_FOCUS_LOST);
    frame();
    EXPECT_TRUE(mixer.suspended());
    // Read only after the mixer is suspended, when the device thread can no longer move it, so the
    // later comparison can be exact.
    const double held = mixer.position(*sound());
    EXPECT_GT(held, 0);
    // However long the game is away, nothing plays meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_DOUBLE_EQ(mixer.position(*sound()), held);
    window(SDL_WINDOWEVENT_FOCUS_GAINED);
    frame();
    EXPECT_FALSE(mixer.suspended());
    const auto back = std::chrono::steady_clock::now();
    // Waits for any change, not just an increase, so a sound that restarted from 0 also ends the
    // wait and is then caught by the check that it went further.
    ASSERT_TRUE(test::pollUntil([&] { return mixer.position(*sound()) != held; })) << "it never went on";
    const double later = mixer.position(*sound());
    const double away = std::chrono::duration<double>(std::chrono::steady_clock::now() - back).count();
    EXPECT_GT(later, held) << "it went on from where it was, not from the start";
    // No faster than real time since it came back, give or take the device's buffer.
    EXPECT_LE(later - held, away + 0.25) << "it went on from where it was, not far ahead";
}

TEST_F(Desktop, KeysGoToTheInputStateAndPressHotkeys) {
    start();
    frame();
    keyEvent(SDL_KEYDOWN, SDLK_UP);
    keyEvent(SDL_KEYDOWN, SDLK_ESCAPE);
    frame();
    EXPECT_TRUE(input(eng()).key("up"));
    EXPECT_TRUE(input(eng()).key("escape"));
    EXPECT_EQ(sound()->playCount(), 1) << "escape is the back button's hotkey";
    keyEvent(SDL_KEYUP, SDLK_UP);
    frame();
    EXPECT_FALSE(input(eng()).key("up"));
    EXPECT_TRUE(input(eng()).key("escape"));
    // Keys held while the window goes away do not stay down, and keys pressed while it is away
    // press nothing.
    window(SDL_WINDOWEVENT_FOCUS_LOST);
    frame();
    // A key released while another window has the focus sends no key-up here, so held keys must be
    // cleared on leaving or they would stick.
    EXPECT_TRUE(input(eng()).keysDown.empty());
    keyEvent(SDL_KEYDOWN, SDLK_ESCAPE);
    frame();
    // Still the one press from before: neither holding escape over several frames nor pressing it
    // while away counts again.
    EXPECT_EQ(sound()->playCount(), 1);
    EXPECT_TRUE(input(eng()).keysDown.empty());
}

TEST_F(Desktop, TheMouseIsInCanvasUnitsAndFingersPressButtons) {
    DesktopOptions o;
    o.width = 1920;
    o.height = 1080;
    start(o);
    frame();
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.x = 960 + 150;
    m.motion.y = 540;
    SDL_PushEvent(&m);
    frame();
    // The window has 1.5 pixels for each canvas unit, so 1110 / 1.5 = 740 and 540 / 1.5 = 360. The
    // button is 300 wide around x = 640, so 740 is inside its right edge at 790.
    EXPECT_FLOAT_EQ(input(eng()).mouse.x, 640 + 100);
    EXPECT_FLOAT_EQ(input(eng()).mouse.y, 360);
    EXPECT_EQ(uiPointer(eng()).hovered.get(), eng().find("Back")) << "hovering the button";
    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.fingerId = 7;
    // SDL gives finger positions as fractions of the window, so 0.5 is the middle, 640 in canvas
    // units.
    f.tfinger.x = 0.5f;
    f.tfinger.y = 0.5f;
    SDL_PushEvent(&f);
    frame();
    ASSERT_EQ(input(eng()).touches.size(), 1u);
    EXPECT_FLOAT_EQ(input(eng()).touches[0].position.x, 640);
    // Touching down alone does not click; the press counts when the same finger lifts.
    EXPECT_EQ(sound()->playCount(), 0);
    f.type = SDL_FINGERUP;
    SDL_PushEvent(&f);
    frame();
    EXPECT_TRUE(input(eng()).touches.empty());
    EXPECT_EQ(sound()->playCount(), 1);
}

TEST_F(Desktop, AGamepadSteersThroughTheInputStateAndItsAButtonPresses) {
    start();
    frame();
    // A virtual controller: SDL maps it like any real one.
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* joy = SDL_JoystickOpen(index);
    ASSERT_NE(joy, nullptr);
    // Frames are run before checking so the platform can take in the device events SDL queued for
    // the new controller.
    frame();
    frame();
    EXPECT_TRUE(input(eng()).gamepadConnected);
    // 32767 is the top of SDL's signed 16-bit axis range and must arrive as 1.
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    SDL_JoystickSetVirtualAxis(joy, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    // The setters only stage new values; this call moves them into the joystick's state, so it has
    // to come before the frame that should see them.
    SDL_JoystickUpdate();
    frame();
    EXPECT_NEAR(input(eng()).gamepadLeft.x, 1.0f, 0.01f);
    EXPECT_NEAR(input(eng()).gamepadThrottle, 1.0f, 0.01f);
    EXPECT_NEAR(input(eng()).gamepadBrake, 0.0f, 0.01f);
    // A: the selected button (the back button, chosen by the d-pad) is pressed.
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 1);
    SDL_JoystickUpdate();
    frame();
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_DPAD_DOWN, 0);
    SDL_JoystickUpdate();
    frame();
    EXPECT_EQ(EventSystem::currentSelected(eng()), eng().find("Back"));
    SDL_JoystickSetVirtualButton(joy, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickUpdate();
    frame();
    EXPECT_TRUE(input(eng()).key("gamepad a"));
    EXPECT_EQ(sound()->playCount(), 1);
    SDL_JoystickClose(joy);
    SDL_JoystickDetachVirtual(index);
    frame();
    frame();
    EXPECT_FALSE(input(eng()).gamepadConnected);
    EventSystem::setSelected(eng(), nullptr);
}

TEST_F(Desktop, AScreenshotOfTheAskedFrameAndTheFrameLimit) {
    DesktopOptions o;
    o.width = 640;
    o.height = 360;
    o.screenshotPath = m_content.file("shot.png");
    o.screenshotFrame = 3;
    o.maxFrames = 5;
    // This clock stands still, so the loop can end only by counting frames, not by time passing.
    o.clock = [] { return 0.0; };
    start(o);
    EXPECT_EQ(platform->runLoop(eng()), 0);
    EXPECT_EQ(platform->framesStepped(), 5);
    std::ifstream in(o.screenshotPath, std::ios::binary);
    ASSERT_TRUE(in) << "no screenshot";
    // A PNG starts with an 8-byte signature, then a 4-byte length and the 4-byte IHDR tag, which
    // puts the width at byte 16 and the height at 20. Zero filling makes a short file fail the
    // checks predictably.
    unsigned char head[24] = {};
    in.read(reinterpret_cast<char*>(head), 24);
    EXPECT_EQ(head[1], 'P');
    EXPECT_EQ(head[2], 'N');
    EXPECT_EQ(head[3], 'G');
    // PNG numbers are big-endian; the bytes are unsigned, so values above 127 do not turn negative
    // when shifted.
    auto be32 = [&](int at) { return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3]; };
    EXPECT_EQ(be32(16), 640);
    EXPECT_EQ(be32(20), 360);
    EXPECT_TRUE(m_log.contains("screenshot: " + o.screenshotPath));
}

TEST_F(Desktop, AnUnwritableScreenshotIsReportedNotACrash) {
    DesktopOptions o;
    o.screenshotPath = m_content.file("no/such/dir/shot.png");
    o.screenshotFrame = 1;
    o.maxFrames = 2;
    start(o);
    // The loop still runs to its end, and the failed write shows up as exit code 1 and a single
    // error line.
    EXPECT_EQ(platform->runLoop(eng()), 1);
    EXPECT_EQ(m_log.countStartingWith("error: cannot write the PNG file"), 1);
}

} // namespace
} // namespace kb
