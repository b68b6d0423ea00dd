#include "DesktopPlatform.h"

#include "FramePacer.h"
#include "Input.h"
#include "PngWriter.h"
#include "Url.h"

#include "engine/audio/SdlAudio.h"
#include "engine/core/Log.h"
#include "engine/render/QualityLadder.h"
#include "engine/render/TouchControlsModel.h"
#include "engine/render/UiLayout.h"
#include "engine/render/UiOverlayStack.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/ui/EventSystem.h"

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include "WebPage.h"

#include <emscripten.h>
#endif

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>

#if defined(__SANITIZE_ADDRESS__)
// The system's GL driver and SDL keep allocations of their own to the end of the process; they
// are not this program's leaks.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libEGL_mesa\nleak:libGLX_mesa\nleak:swrast_dri\nleak:libgallium\nleak:libLLVM\nleak:libglapi\n"
           "leak:libSDL2\nleak:libX11\nleak:libxcb\nleak:libdbus\nleak:libwayland\nleak:libudev\nleak:libasound\n"
           "leak:libEGL.so\nleak:libGLESv2\nleak:libdrm\n";
}
#endif

namespace kb {

namespace {

constexpr int64_t kMouseId = -1;

std::string lowerKeyName(SDL_Keycode key) {
    std::string n = SDL_GetKeyName(key);
    for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return n;
}

double sdlClock() {
    static const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    return static_cast<double>(SDL_GetPerformanceCounter()) / freq;
}

void* getProc(const char* name) { return SDL_GL_GetProcAddress(name); }

} // namespace

struct DesktopPlatform::Impl {
    Engine* engine = nullptr;
    // The engine may end before the platform (the app lets the engine go first).
    std::weak_ptr<void> engineAlive;
    DesktopOptions options;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<GlRenderer> renderer;
    std::unique_ptr<SdlAudio> audio;
    std::map<SDL_JoystickID, SDL_GameController*> pads;
    SDL_Sensor* accel = nullptr;
    bool focused = true, minimized = false;
    bool holding = false;    // gameHeld said so this turn
    bool pageAway = false;   // the page shows its turn-your-phone screen
    bool swapSynced = false; // the swap waits for the display (swap interval 1 took)
    Pacing pacing = Pacing::None;
    FramePacer pacer{DesktopPlatform::kFrameSeconds, [this] { return now(); }};
    // Vsync is trusted only while it holds: turns counted since `checkStart`.
    double checkStart = -1;
    int checkTurns = 0;
    int64_t stepped = 0;
    bool screenshotFailed = false;
#ifdef __EMSCRIPTEN__
    // The page has no say in the device it runs on: a phone without a GPU worth the name draws
    // the world at fewer pixels until the frame holds 30 fps.
    std::unique_ptr<QualityLadder> ladder;
    int pinnedRung = -2;
    double lastCallback = -1;
    void adjustQuality(double frameSeconds);
#endif

    struct Pointer {
        int64_t id;
        Vec2 px;
        Ref<GameObject> target; // the button it went down on
        bool controls = false;  // holds the on-screen driving controls
    };
    std::vector<Pointer> pointers;
    Vec2 mousePx{};
    bool mouseInside = false;
    UiLayout layout;
    // What the browser's frame callback runs (the page's loop; see runLoop).
    struct Loop {
        DesktopPlatform* platform = nullptr;
        Engine* engine = nullptr;
    } loop;

    ~Impl();
    double now() const { return options.clock ? options.clock() : sdlClock(); }
    // Away from the window: the player is not playing.
    bool away() const { return !focused || minimized || pageAway; }
    bool isSuspended() const { return away() || holding; }
    void drawableSize(int& w, int& h) const {
        w = h = 0;
#ifdef __EMSCRIPTEN__
        // The page sizes the canvas's drawing buffer itself (pageFrame); SDL knows only its CSS size.
        if (window) web::canvasSize(w, h);
#else
        if (window) SDL_GL_GetDrawableSize(window, &w, &h);
#endif
    }
    // The part of the drawable the game is drawn in (all of it but in a tall window).
    UiLayout::Viewport gameViewport() const {
        int w = 0, h = 0;
        drawableSize(w, h);
        return UiLayout::gameViewport(w, h);
    }
    // A point of the window (SDL's units, from the top left) in the game's pixels, from the
    // bottom left of its part of the drawable.
    Vec2 toPixels(float x, float y) const {
        int ww = 1, wh = 1, dw = 0, dh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        drawableSize(dw, dh);
        float sx = ww > 0 ? static_cast<float>(dw) / static_cast<float>(ww) : 1.0f;
        float sy = wh > 0 ? static_cast<float>(dh) / static_cast<float>(wh) : 1.0f;
        UiLayout::Viewport v = UiLayout::gameViewport(dw, dh);
        return {x * sx - static_cast<float>(v.x), static_cast<float>(dh) - y * sy - static_cast<float>(v.y)};
    }
    Vec2 toReference(Vec2 px) const {
        UiLayout::Viewport v = gameViewport();
        float s = UiLayout::canvasScale(v.width, v.height);
        return {px.x / s, px.y / s};
    }
    void buildLayout() {
        UiLayout::Viewport v = gameViewport();
        layout.build(*engine, v.width, v.height, uiPointer(*engine).pressed.get());
    }

    // The stages of create().
    bool startVideo(std::string& error);
    bool openWindow(std::string& error);
    bool startRenderer(std::string& error);
    void openDevices();

    void setHeld(bool hold);
    void suspensionChanged(bool was);
    int displayRefresh() const;
    void choosePacing();
    void endTurn();
    void openExtras();
    bool extrasOpen = false;
    bool shownOnce = false;

    void pollEvents();
    void handle(const SDL_Event& e);
    void windowEvent(const SDL_WindowEvent& w);
    void keyDown(const SDL_KeyboardEvent& k);
    void mouseEvent(const SDL_Event& e);
    void fingerEvent(const SDL_TouchFingerEvent& f, Uint32 type);
    void padButton(const SDL_ControllerButtonEvent& c, bool down);
    void frameEvents();
    void setFocus(bool focus, bool minimise);
    void setPageAway(bool away);
#ifdef __EMSCRIPTEN__
    void pageFrame();
#endif
    void pointerDown(int64_t id, Vec2 px);
    void pointerMove(int64_t id, Vec2 px);
    void pointerUp(int64_t id, Vec2 px);
    void releaseAll();
    void moveSelection(int dx, int dy, bool tabBack);
    void openPad(int index);
    void renderFrame();
};

DesktopPlatform::Impl::~Impl() {
    renderer.reset(); // its GL objects go while the context is still current
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    audio.reset();
    for (auto& [id, pad] : pads) SDL_GameControllerClose(pad);
    if (accel) SDL_SensorClose(accel);
    if (!engineAlive.expired()) setUrlHandler(*engine, nullptr);
    // SDL and its GL driver stay up for the rest of the process (see create()).
}

// The platform's part of the engine's frame: events first (phase 1), the picture in phase 6.
class DesktopHook final : public EngineSystem {
public:
    explicit DesktopHook(std::weak_ptr<DesktopPlatform::Impl> impl) : m_impl(std::move(impl)) {}
    void platformEvents() override {
        if (auto p = m_impl.lock()) p->frameEvents();
    }
    void render() override {
        if (auto p = m_impl.lock()) p->renderFrame();
    }

private:
    std::weak_ptr<DesktopPlatform::Impl> m_impl;
};

void DesktopPlatform::Impl::renderFrame() {
    if (!renderer) return;
    int w = 0, h = 0;
    drawableSize(w, h);
    renderer->setViewport(w, h, UiLayout::gameViewport(w, h));
    renderer->drawFrame();
}

void DesktopPlatform::Impl::openPad(int index) {
    if (!SDL_IsGameController(index)) return;
    SDL_GameController* pad = SDL_GameControllerOpen(index);
    if (!pad) return;
    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    if (pads.count(id)) {
        SDL_GameControllerClose(pad);
        return;
    }
    pads[id] = pad;
    log(std::string("gamepad connected: ") + (SDL_GameControllerName(pad) ? SDL_GameControllerName(pad) : "?"));
}

void DesktopPlatform::Impl::setFocus(bool focus, bool minimise) {
    bool was = isSuspended();
    focused = focus;
    minimized = minimise;
    suspensionChanged(was);
}

void DesktopPlatform::Impl::setPageAway(bool away) {
    bool was = isSuspended();
    pageAway = away;
    suspensionChanged(was);
}

void DesktopPlatform::Impl::setHeld(bool hold) {
    bool was = isSuspended();
    holding = hold;
    suspensionChanged(was);
}

void DesktopPlatform::Impl::suspensionChanged(bool was) {
    bool stopped = isSuspended();
    if (was == stopped) return;
    if (stopped) {
        // Nothing stays held while the game is away: keys and presses would be stuck on return.
        input(*engine).keysDown.clear();
        releaseAll();
    }
    if (audio) audio->setSuspended(stopped);
}

int DesktopPlatform::Impl::displayRefresh() const {
    SDL_DisplayMode mode{};
    int display = window ? SDL_GetWindowDisplayIndex(window) : -1;
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
    return mode.refresh_rate;
}

void DesktopPlatform::Impl::choosePacing() {
    Pacing was = pacing;
    int hz = displayRefresh();
#ifdef __EMSCRIPTEN__
    // In a page the browser's frame callback paces the loop.
    pacing = Pacing::None;
#else
    if (!options.paced) pacing = Pacing::None;
    else if (swapSynced && std::abs(hz - 60) <= 1) pacing = Pacing::Vsync;
    else pacing = Pacing::Loop;
#endif
    checkStart = -1;
    pacer.reset();
    if (pacing == was || pacing == Pacing::None) return;
    std::string display = hz > 0 ? "the display runs at " + std::to_string(hz) + " Hz" : "the display's rate is unknown";
    if (pacing == Pacing::Vsync) log("frames: 1/60 s each, 60 a second held by vsync (" + display + ")");
    else log("frames: 1/60 s each, 60 a second held by the loop (" + display + (swapSynced ? ")" : ", no vsync)"));
}

// Gamepads and sensors are extras: a system without them still plays. They are looked for at the
// start of the second frame, once the first is on screen (scanning the devices takes milliseconds);
// a pad already plugged in is opened then, and one plugged in later as it comes.
void DesktopPlatform::Impl::openExtras() {
    extrasOpen = true;
    for (Uint32 extra : {static_cast<Uint32>(SDL_INIT_GAMECONTROLLER), static_cast<Uint32>(SDL_INIT_SENSOR)})
        if (SDL_InitSubSystem(extra) != 0) logWarning(std::string("no gamepads or sensors: ") + SDL_GetError());
    for (int i = 0; i < SDL_NumJoysticks(); ++i) openPad(i);
    for (int i = 0; i < SDL_NumSensors(); ++i)
        if (SDL_SensorGetDeviceType(i) == SDL_SENSOR_ACCEL) {
            accel = SDL_SensorOpen(i);
            if (accel) break;
        }
}

// The wait for the next turn. Under vsync the swap has waited already; the loop checks that it did,
// since some drivers and compositors take the swap interval and do not wait.
void DesktopPlatform::Impl::endTurn() {
    shownOnce = true;
    if (pacing == Pacing::Loop) {
        pacer.wait();
        return;
    }
    if (pacing != Pacing::Vsync) return;
    constexpr int kTurns = 120;
    double t = now();
    if (checkStart < 0) {
        checkStart = t;
        checkTurns = 0;
        return;
    }
    if (++checkTurns < kTurns) return;
    const bool tooFast = t - checkStart < kTurns * static_cast<double>(DesktopPlatform::kFrameSeconds) * 0.85;
    checkStart = t;
    checkTurns = 0;
    if (!tooFast) return;
    pacing = Pacing::Loop;
    pacer.reset();
    log("frames: vsync does not hold 60 a second here; the loop holds them");
}

#ifdef __EMSCRIPTEN__
// The page's part of each turn of the loop, before its events: the canvas follows its CSS size and
// the screen's pixel ratio, a phone held upright holds the game behind the turn-your-phone screen
// as a window away does, and the device's tilt is the tilt sensor.
void DesktopPlatform::Impl::pageFrame() {
    int w = 0, h = 0;
    web::fitCanvas(w, h);
    setPageAway(web::away());
    if (auto tilt = web::tilt()) input(*engine).tilt = *tilt;
}
#endif

#ifdef __EMSCRIPTEN__
void DesktopPlatform::Impl::adjustQuality(double frameSeconds) {
    if (!renderer) return;
    if (!ladder) ladder = std::make_unique<QualityLadder>(renderer->softwareRasteriser());
    int pin = web::pinnedQualityRung();
    int count = static_cast<int>(QualityLadder::rungs().size());
    bool changed = false;
    int index = ladder->index();
    if (pin >= 0) {
        index = std::min(pin, count - 1);
        changed = pin != pinnedRung;
    } else {
        changed = ladder->addFrame(frameSeconds) || pinnedRung >= 0;
        index = ladder->index();
    }
    pinnedRung = pin;
    const QualityRung& rung = QualityLadder::rungs()[static_cast<size_t>(index)];
    if (changed) {
        renderer->setQuality(rung.scale, rung.shadowMapSize);
        log("quality: rung " + std::to_string(index) + ", the world at " + std::to_string(static_cast<int>(std::lround(rung.scale * 100))) +
            "% with a " + std::to_string(renderer->shadowMapSize()) + " shadow map");
    }
    web::reportQuality(index, rung.scale, renderer->shadowMapSize(), renderer->softwareRasteriser(), ladder->lastMedian());
}
#endif

void DesktopPlatform::Impl::releaseAll() {
    pointers.clear();
    uiPointer(*engine).pressed = nullptr;
    input(*engine).mouseDown = false;
    input(*engine).touches.clear();
    TouchControlsModel::of(*engine).reset();
}

void DesktopPlatform::Impl::pointerDown(int64_t id, Vec2 px) {
    std::erase_if(pointers, [&](const Pointer& p) { return p.id == id; });
    Pointer p{id, px, nullptr, false};
    buildLayout();
    int w = layout.width(), h = layout.height();
    uiPointer(*engine).keyboardFocus = false;
    if (UiOverlayStack::of(*engine).press(px, w, h)) {
        pointers.push_back(p); // taken by an overlay; held so its release does nothing else
        return;
    }
    if (GameObject* target = layout.pressTarget(px)) {
        p.target = target;
        uiPointer(*engine).pressed = target;
    } else if (TouchControlsModel::of(*engine).widgetAt(layout, px) != TouchControlsModel::None) {
        p.controls = true;
    }
    pointers.push_back(p);
}

void DesktopPlatform::Impl::pointerMove(int64_t id, Vec2 px) {
    for (auto& p : pointers)
        if (p.id == id) p.px = px;
}

void DesktopPlatform::Impl::pointerUp(int64_t id, Vec2 px) {
    auto it = std::find_if(pointers.begin(), pointers.end(), [&](const Pointer& p) { return p.id == id; });
    if (it == pointers.end()) return;
    Pointer p = *it;
    pointers.erase(it);
    GameObject* target = p.target.get();
    if (!target) return;
    if (uiPointer(*engine).pressed.get() == target) uiPointer(*engine).pressed = nullptr;
    // A press counts when it is let go over what it went down on (sliding off cancels it).
    buildLayout();
    if (layout.pressTarget(px) == target) EventSystem::click(*target);
}

void DesktopPlatform::Impl::moveSelection(int dx, int dy, bool tabBack) {
    buildLayout();
    // The choices: pressable elements of the topmost canvas that has any.
    std::vector<const UiElement*> choices;
    int canvas = -1;
    for (auto it = layout.elements().rbegin(); it != layout.elements().rend(); ++it) {
        if (!isPressable(*it->object)) continue;
        if (canvas < 0) canvas = it->canvas;
        if (it->canvas == canvas) choices.insert(choices.begin(), &*it);
    }
    if (choices.empty()) return;
    GameObject* sel = EventSystem::currentSelected(*engine);
    auto cur = std::find_if(choices.begin(), choices.end(), [&](const UiElement* e) { return e->object == sel; });
    const UiElement* next = nullptr;
    if (cur == choices.end()) {
        next = tabBack ? choices.back() : choices.front();
    } else if (dx == 0 && dy == 0) {
        long i = cur - choices.begin(), n = static_cast<long>(choices.size());
        next = choices[static_cast<size_t>(((i + (tabBack ? -1 : 1)) % n + n) % n)];
    } else {
        Vec2 c{(*cur)->rect.x + (*cur)->rect.w / 2, (*cur)->rect.y + (*cur)->rect.h / 2};
        float best = 1e30f;
        for (const UiElement* e : choices) {
            if (e == *cur) continue;
            Vec2 d{e->rect.x + e->rect.w / 2 - c.x, e->rect.y + e->rect.h / 2 - c.y};
            float along = d.x * static_cast<float>(dx) + d.y * static_cast<float>(dy);
            if (along <= 1) continue;
            float across = std::fabs(d.x * static_cast<float>(dy) - d.y * static_cast<float>(dx));
            float score = along + 2.5f * across;
            if (score < best) {
                best = score;
                next = e;
            }
        }
        if (!next) next = *cur;
    }
    EventSystem::setSelected(*engine, next->object);
    uiPointer(*engine).keyboardFocus = true;
}

namespace {
// What the player does (as against window and device changes), ignored while the window is away.
bool isPlayerInput(Uint32 type) {
    switch (type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: return true;
    default: return false;
    }
}
} // namespace

void DesktopPlatform::Impl::handle(const SDL_Event& e) {
    // Away from the window the player is not playing: only window and device changes count. (A
    // held game's window is the player's: presses and keys go to what holds it.)
    if (away() && isPlayerInput(e.type)) return;
    switch (e.type) {
    case SDL_QUIT: engine->quit(); break;
    case SDL_WINDOWEVENT: windowEvent(e.window); break;
    case SDL_KEYDOWN: keyDown(e.key); break;
    case SDL_KEYUP: input(*engine).keysDown.erase(lowerKeyName(e.key.keysym.sym)); break;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: mouseEvent(e); break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: fingerEvent(e.tfinger, e.type); break;
    case SDL_CONTROLLERDEVICEADDED: openPad(e.cdevice.which); break;
    case SDL_CONTROLLERDEVICEREMOVED:
        if (auto it = pads.find(e.cdevice.which); it != pads.end()) {
            SDL_GameControllerClose(it->second);
            pads.erase(it);
        }
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: padButton(e.cbutton, e.type == SDL_CONTROLLERBUTTONDOWN); break;
    case SDL_SENSORUPDATE:
        if (accel && e.sensor.which == SDL_SensorGetInstanceID(accel))
            input(*engine).tilt = Vec3{e.sensor.data[0] / SDL_STANDARD_GRAVITY, e.sensor.data[1] / SDL_STANDARD_GRAVITY,
                                       e.sensor.data[2] / SDL_STANDARD_GRAVITY};
        break;
    default: break;
    }
}

void DesktopPlatform::Impl::windowEvent(const SDL_WindowEvent& w) {
    switch (w.event) {
    case SDL_WINDOWEVENT_FOCUS_LOST: setFocus(false, minimized); break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: setFocus(true, minimized); break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN: setFocus(focused, true); break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN: setFocus(focused, false); break;
    case SDL_WINDOWEVENT_LEAVE: mouseInside = false; break;
    case SDL_WINDOWEVENT_ENTER: mouseInside = true; break;
    case SDL_WINDOWEVENT_CLOSE: engine->quit(); break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: choosePacing(); break;
    default: break;
    }
}

void DesktopPlatform::Impl::keyDown(const SDL_KeyboardEvent& k) {
    std::string name = lowerKeyName(k.keysym.sym);
    input(*engine).keysDown.insert(name);
    if (k.repeat) return;
    // An ad over the game sees keys first; while one covers it the game sees none.
    if (UiOverlayStack::of(*engine).key(name)) return;
    if (name == "tab") moveSelection(0, 0, (k.keysym.mod & KMOD_SHIFT) != 0);
    else EventSystem::pressKey(*engine, name);
}

void DesktopPlatform::Impl::mouseEvent(const SDL_Event& e) {
    InputState& in = input(*engine);
    if (e.type == SDL_MOUSEMOTION) {
        if (e.motion.which == SDL_TOUCH_MOUSEID) return;
        mousePx = toPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        mouseInside = true;
        pointerMove(kMouseId, mousePx);
        return;
    }
    if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return;
    mousePx = toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
    in.mouseDown = e.type == SDL_MOUSEBUTTONDOWN;
    if (in.mouseDown) pointerDown(kMouseId, mousePx);
    else pointerUp(kMouseId, mousePx);
}

void DesktopPlatform::Impl::fingerEvent(const SDL_TouchFingerEvent& f, Uint32 type) {
    int w = 0, h = 0;
    drawableSize(w, h);
    UiLayout::Viewport v = UiLayout::gameViewport(w, h);
    Vec2 px{f.x * static_cast<float>(w) - static_cast<float>(v.x), (1.0f - f.y) * static_cast<float>(h) - static_cast<float>(v.y)};
    int64_t id = static_cast<int64_t>(f.fingerId) & 0x7FFFFFFFFFFFLL;
    if (type == SDL_FINGERDOWN) pointerDown(id, px);
    else if (type == SDL_FINGERMOTION) pointerMove(id, px);
    else pointerUp(id, px);
}

void DesktopPlatform::Impl::padButton(const SDL_ControllerButtonEvent& c, bool down) {
    const char* b = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(c.button));
    std::string name = std::string("gamepad ") + (b ? b : "?");
    InputState& in = input(*engine);
    if (!down) {
        in.keysDown.erase(name);
        return;
    }
    in.keysDown.insert(name);
    if (UiOverlayStack::of(*engine).key(c.button == SDL_CONTROLLER_BUTTON_B ? "escape" : name)) return;
    switch (c.button) {
    case SDL_CONTROLLER_BUTTON_A: EventSystem::pressKey(*engine, "return"); break;
    case SDL_CONTROLLER_BUTTON_B: EventSystem::pressKey(*engine, "escape"); break;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: moveSelection(0, 1, false); break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: moveSelection(0, -1, false); break;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: moveSelection(-1, 0, false); break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: moveSelection(1, 0, false); break;
    default: EventSystem::pressKey(*engine, name); break;
    }
}

void DesktopPlatform::Impl::pollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
}

void DesktopPlatform::Impl::frameEvents() {
    pollEvents();
    InputState& in = input(*engine);
    buildLayout();
    // Mouse and fingers for the game, in the reference canvas's units.
    in.mouse = toReference(mousePx);
    in.touches.clear();
    std::vector<HeldPointer> held;
    for (auto& p : pointers) {
        if (p.id != kMouseId) in.touches.push_back({p.id, toReference(p.px)});
        if (p.controls) held.push_back({p.id, p.px});
    }
    TouchControlsModel::of(*engine).update(layout, held, engine->unscaledDeltaTime());
    // What the mouse is over shows it.
    GameObject* hover = mouseInside ? layout.pressTarget(mousePx) : nullptr;
    int w = layout.width(), h = layout.height();
    if (mouseInside && UiOverlayStack::of(*engine).covers(mousePx, w, h)) hover = nullptr;
    uiPointer(*engine).hovered = hover;
    // The first gamepad.
    in.gamepadConnected = !pads.empty();
    if (!pads.empty() && !isSuspended()) {
        SDL_GameController* pad = pads.begin()->second;
        auto axis = [&](SDL_GameControllerAxis a) { return static_cast<float>(SDL_GameControllerGetAxis(pad, a)) / 32767.0f; };
        float x = std::clamp(axis(SDL_CONTROLLER_AXIS_LEFTX), -1.0f, 1.0f);
        float y = std::clamp(-axis(SDL_CONTROLLER_AXIS_LEFTY), -1.0f, 1.0f);
        in.gamepadLeft = {x, y};
        in.gamepadThrottle = std::clamp(axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT), 0.0f, 1.0f);
        in.gamepadBrake = std::clamp(axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT), 0.0f, 1.0f);
    } else {
        in.gamepadLeft = {};
        in.gamepadThrottle = in.gamepadBrake = 0;
    }
    if (audio) audio->update();
}

DesktopPlatform::DesktopPlatform() : m_impl(std::make_shared<Impl>()) {}
DesktopPlatform::~DesktopPlatform() = default;

bool DesktopPlatform::Impl::startVideo(std::string& error) {
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    // A hidden (offscreen) window never has focus, and SDL would then zero every gamepad. Input
    // that arrives while the window is away is dropped below instead.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot start the video system: ") + SDL_GetError();
        return false;
    }
    // Once a window has been opened, SDL and the GL driver stay loaded until the process ends: a
    // second window (tests open many) starts faster, and the driver's memory stays reachable
    // instead of being reported as leaked by a leak checker after the driver was unloaded.
    static const bool pinned = SDL_GL_LoadLibrary(nullptr) == 0;
    (void)pinned;
    return true;
}

bool DesktopPlatform::Impl::openWindow(std::string& error) {
    Uint32 winFlags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE;
#ifndef __EMSCRIPTEN__
    // In a page the platform sizes the canvas's drawing buffer itself (pageFrame), capped.
    winFlags |= SDL_WINDOW_ALLOW_HIGHDPI;
#endif
    winFlags |= options.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    const int w = std::max(options.width, 320), h = std::max(options.height, 180);
    // GLES 3.0 first (what phones and browsers have); desktop GL 3.3 core where ES is not offered.
    struct Attempt {
        int profile, major, minor;
    };
    std::vector<Attempt> attempts = {Attempt{SDL_GL_CONTEXT_PROFILE_ES, 3, 0}, Attempt{SDL_GL_CONTEXT_PROFILE_CORE, 3, 3}};
    if (options.desktopGL) std::swap(attempts[0], attempts[1]);
    for (Attempt a : attempts) {
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, a.profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, a.major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, a.minor);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, winFlags);
        if (!window) {
            error = std::string("cannot open a window: ") + SDL_GetError();
            continue;
        }
        context = SDL_GL_CreateContext(window);
        if (context) break;
        error = std::string("cannot create a GL context: ") + SDL_GetError();
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    if (!window || !context) return false;
    SDL_GL_MakeCurrent(window, context);
    SDL_SetWindowMinimumSize(window, 480, 270);
#ifdef __EMSCRIPTEN__
    // In a page the browser's frame callback paces the loop (runLoop); a swap interval would
    // retime that callback, and waiting inside a frame only blocks the page.
    swapSynced = true;
#else
    // The swap waits for the display whatever its rate: no tearing. At 60 Hz that alone holds the
    // loop at 60; at 120 Hz and more the pacer holds it, and each frame stays up for two vblanks or
    // more.
    swapSynced = options.vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!options.vsync) SDL_GL_SetSwapInterval(0);
#endif
    return true;
}

bool DesktopPlatform::Impl::startRenderer(std::string& error) {
    std::string glError;
    GlRendererOptions ro;
    ro.shadows = options.shadows;
    renderer = GlRenderer::create(*engine, getProc, glError, ro);
    if (!renderer) {
        error = "the GL renderer cannot start: " + glError;
        return false;
    }
    log("video: " + std::string(SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "?") + ", " + renderer->description());
    choosePacing();
    return true;
}

void DesktopPlatform::Impl::openDevices() {
    if (options.audio) {
        std::string audioError;
        audio = SdlAudio::open(*engine, audioError);
        if (!audio) logWarning(audioError + "; playing without sound");
    }
    setUrlHandler(*engine, [](const std::string& url) { return SDL_OpenURL(url.c_str()) == 0; });
}

std::unique_ptr<DesktopPlatform> DesktopPlatform::create(Engine& engine, const DesktopOptions& options, std::string& error) {
    std::unique_ptr<DesktopPlatform> dp(new DesktopPlatform());
    Impl& I = *dp->m_impl;
    I.engine = &engine;
    I.engineAlive = engine.lifetime();
    I.options = options;
    if (!I.startVideo(error) || !I.openWindow(error) || !I.startRenderer(error)) return nullptr;
    I.openDevices();
    // What window creation queued (shown, exposed, focus of a hidden window) is not the player's.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    engine.addSystem(std::make_unique<DesktopHook>(dp->m_impl));
    return dp;
}

bool DesktopPlatform::runFrame(Engine& engine) {
    Impl& I = *m_impl;
#ifdef __EMSCRIPTEN__
    I.pageFrame();
#endif
    if (I.shownOnce && !I.extrasOpen) I.openExtras();
    // Events first: a frame in which the window went away is not stepped at all.
    I.pollEvents();
    if (engine.quitRequested()) return false;
    I.setHeld(I.options.gameHeld && I.options.gameHeld());
    if (I.away()) {
        // Away: wait for the window to come back without stepping or drawing. The time away is
        // not made up when it does.
        I.pacer.reset();
        I.checkStart = -1;
#ifdef __EMSCRIPTEN__
        I.lastCallback = -1; // the time away is not one long frame
#else
        SDL_Event e;
        if (SDL_WaitEventTimeout(&e, 50)) I.handle(e);
#endif
        I.pollEvents();
        return !engine.quitRequested();
    }
    float step = kFrameSeconds;
#ifdef __EMSCRIPTEN__
    // From one frame callback to the next: in the page that is what the device's drawing allows.
    // The browser calls back at the screen's rate (120 a second on some phones) or slower on a
    // slow device, and nothing in a page can hold it at 60: game time follows the clock there, a
    // frame at most maxFrameSeconds, or a phone at 120 Hz would play at twice the speed.
    const double callback = I.now();
    const double since = I.lastCallback < 0 ? 0.0 : callback - I.lastCallback;
    I.adjustQuality(since);
    I.lastCallback = callback;
    if (since > 0) step = std::min(static_cast<float>(since), engine.config().maxFrameSeconds);
#endif
    if (I.holding) {
        // Held: no game time passes, but what holds the game goes on, and is seen, at the same rate.
        if (I.options.whileHeld) I.options.whileHeld(step);
        I.renderFrame();
        SDL_GL_SwapWindow(I.window);
        I.endTurn();
        return !engine.quitRequested();
    }
    // Every frame is the same 1/60 s of game time, however long it took (in a window).
    engine.step(step);
    ++I.stepped;
    if (I.options.screenshotFrame > 0 && I.stepped == I.options.screenshotFrame && !I.options.screenshotPath.empty()) {
        if (saveScreenshot(I.options.screenshotPath)) log("screenshot: " + I.options.screenshotPath);
        else I.screenshotFailed = true;
    }
    SDL_GL_SwapWindow(I.window);
    I.endTurn();
    if (engine.quitRequested()) return false;
    return I.options.maxFrames < 0 || I.stepped < I.options.maxFrames;
}

int DesktopPlatform::runLoop(Engine& engine) {
#ifdef __EMSCRIPTEN__
    // In a page the browser owns the loop: one frame per animation-frame callback. This call does
    // not return; the page goes on after main() is left, with the engine and this platform alive.
    m_impl->loop = {this, &engine};
    emscripten_set_main_loop_arg(
        [](void* arg) {
            auto* l = static_cast<Impl::Loop*>(arg);
            if (l->platform->runFrame(*l->engine)) return;
            emscripten_cancel_main_loop();
            EM_ASM({ if (Module.kbEnded) Module.kbEnded(); });
        },
        &m_impl->loop, 0, true);
#endif
    while (runFrame(engine)) {
    }
    return m_impl->screenshotFailed ? 1 : 0;
}

bool DesktopPlatform::suspended() const { return m_impl->isSuspended(); }
bool DesktopPlatform::held() const { return m_impl->holding; }
DesktopPlatform::Pacing DesktopPlatform::pacing() const { return m_impl->pacing; }

bool DesktopPlatform::readFrame(std::vector<uint8_t>& rgba, int& w, int& h) {
    return m_impl->renderer && m_impl->renderer->readPixels(rgba, w, h);
}

bool DesktopPlatform::saveScreenshot(const std::string& path) {
    std::vector<uint8_t> px;
    int w = 0, h = 0;
    if (!readFrame(px, w, h)) {
        logError("cannot read the frame back for the screenshot " + path);
        return false;
    }
    return writePng(path, w, h, px.data());
}

int DesktopPlatform::drawableWidth() const {
    int w = 0, h = 0;
    m_impl->drawableSize(w, h);
    return w;
}

int DesktopPlatform::drawableHeight() const {
    int w = 0, h = 0;
    m_impl->drawableSize(w, h);
    return h;
}

UiLayout::Viewport DesktopPlatform::gameViewport() const { return m_impl->gameViewport(); }

GlRenderer* DesktopPlatform::renderer() { return m_impl->renderer.get(); }
SdlAudio* DesktopPlatform::audio() { return m_impl->audio.get(); }
std::string DesktopPlatform::videoDriver() const {
    const char* d = SDL_GetCurrentVideoDriver();
    return d ? d : "";
}
int64_t DesktopPlatform::framesStepped() const { return m_impl->stepped; }

} // namespace kb
