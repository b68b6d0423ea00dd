// What the page adds to the game, and nothing else does: the browser console as the debug log,
// and a few read-only questions the browser tests (or a player's developer tools) can ask between
// two frames, through Module.ccall. Linked into the page only (web/CMakeLists.txt).
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/WebPage.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/TouchControls.h"
#include "engine/render/TouchControlsModel.h"
#include "engine/render/UiLayout.h"
#include "bridges/SdkOverlay.h"
#include "engine/ui/Button.h"
#include "engine/ui/Toggle.h"
#include "sdk/AndroidBridge.h"
#include "sdk/SdkRuntime.h"
#include "sdk/SimulatedAdNetwork.h"
#include "sdk/AdTypes.h"
#include "vehicle/CarController.h"
#include "vehicle/ControlScheme.h"
#include "vehicle/PlayerVehicle.h"

#include <SDL.h>
#include <emscripten.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Each log line as written, one console line per line: the page prints stdout with console.log.
// Installed before main() runs, so the first line of the game is there too.
struct ConsoleLog {
    ConsoleLog() {
        kb::addLogSink([](std::string_view line) {
            std::fwrite(line.data(), 1, line.size(), stdout);
            std::fputc('\n', stdout);
            std::fflush(stdout);
        });
    }
} g_consoleLog;

// The text handed back to JavaScript lives until the next question.
std::string g_answer;

} // namespace

namespace {

bool layoutNow(kb::Engine*& e, kb::UiLayout& layout, int& h) {
    e = kb::Engine::current();
    if (!e || !SDL_GL_GetCurrentWindow()) return false;
    int w = 0;
    kb::web::canvasSize(w, h);
    layout.build(*e, w, h);
    return true;
}

std::string rectText(const kb::UiElement& el, int h) {
    char text[128];
    std::snprintf(text, sizeof text, "%.1f %.1f %.1f %.1f", el.rect.x, h - el.rect.y - el.rect.h, el.rect.w, el.rect.h);
    return text;
}

} // namespace

extern "C" {

// The scene on screen, "" before the first one.
EMSCRIPTEN_KEEPALIVE const char* kb_web_scene() {
    kb::Engine* e = kb::Engine::current();
    g_answer = e ? e->activeSceneName() : std::string();
    return g_answer.c_str();
}

EMSCRIPTEN_KEEPALIVE double kb_web_frame() {
    kb::Engine* e = kb::Engine::current();
    return e ? static_cast<double>(e->frameCount()) : -1.0;
}

EMSCRIPTEN_KEEPALIVE int kb_web_pref(const char* key) {
    kb::Engine* e = kb::Engine::current();
    return e ? e->prefs().getInt(key) : 0;
}

// Where the UI element of the first active object named `path` (as --script names them) is laid
// out now, as "x y w h" in the canvas's pixels from its top-left corner; "" when there is no such
// object or it is not on a canvas this frame.
EMSCRIPTEN_KEEPALIVE const char* kb_web_ui_rect(const char* path) {
    g_answer.clear();
    kb::Engine* e = nullptr;
    kb::UiLayout layout;
    int h = 0;
    if (!layoutNow(e, layout, h)) return g_answer.c_str();
    kb::GameObject* obj = e->find(path);
    const kb::UiElement* el = obj ? layout.find(obj) : nullptr;
    if (el) g_answer = rectText(*el, h);
    return g_answer.c_str();
}

// Every Button and Toggle laid out now, one "name<TAB>x y w h<TAB>interactable" line each, in draw
// order (later ones on top).
EMSCRIPTEN_KEEPALIVE const char* kb_web_buttons() {
    g_answer.clear();
    kb::Engine* e = nullptr;
    kb::UiLayout layout;
    int h = 0;
    if (!layoutNow(e, layout, h)) return g_answer.c_str();
    for (const kb::UiElement& el : layout.elements()) {
        bool interactable = false;
        if (auto* b = el.object->get<kb::Button>()) interactable = b->interactable;
        else if (auto* t = el.object->get<kb::Toggle>()) interactable = t->interactable;
        else continue;
        g_answer += el.object->name() + "\t" + rectText(el, h) + "\t" + (interactable ? "1" : "0") + "\n";
    }
    return g_answer.c_str();
}

// The car the player drives: "x y z speed heading steer throttle" (metres, m/s, the heading in
// degrees clockwise seen from above, the drive command's steer and throttle, -1..1), "" when
// there is none.
EMSCRIPTEN_KEEPALIVE const char* kb_web_player() {
    g_answer.clear();
    kb::vehicle::PlayerVehicle* p = kb::vehicle::PlayerVehicle::active();
    if (!p) return g_answer.c_str();
    kb::Vec3 at = p->gameObject().transform().position();
    kb::Vec3 ahead = p->gameObject().transform().forward();
    auto* car = p->gameObject().get<kb::vehicle::CarController>();
    kb::DriveCommand cmd = car ? car->command() : kb::DriveCommand{};
    char text[160];
    std::snprintf(text, sizeof text, "%.3f %.3f %.3f %.3f %.2f %.3f %.3f", at.x, at.y, at.z, car ? car->speed() : 0.0f,
                  std::atan2(ahead.x, ahead.z) * 57.29578f, cmd.steer, cmd.throttle);
    g_answer = text;
    return g_answer.c_str();
}

// What is drawn over the game now, as JSON: {"toast": text or null, "share": the shared text or
// null, "fullScreen": the full-screen ad's format or null, "closable": whether its X takes a press
// now (an interstitial, or a video that has played), "close": [x, y, w, h] of that X in canvas
// pixels from the top-left, "banners": banners on screen}.
EMSCRIPTEN_KEEPALIVE const char* kb_web_overlays() {
    auto quoted = [](const std::string& t) {
        std::string q = "\"";
        for (char c : t) {
            if (c == '"' || c == '\\') q += '\\';
            if (static_cast<unsigned char>(c) >= 0x20) q += c;
        }
        return q + "\"";
    };
    double now = kb::sdk::AndroidBridge::now();
    const kb::sdk::Toast* toast = kb::sdk::AndroidBridge::visibleToast(now);
    const kb::sdk::ShareRecord* share = kb::sdk::AndroidBridge::visibleShare(now);
    std::string full = "null", close = "null";
    bool closable = false;
    int banners = 0;
    if (kb::sdk::SdkRuntime* rt = kb::sdk::SdkRuntime::current()) {
        kb::sdk::AdOverlay o = rt->ads().overlay();
        if (o.fullScreen) {
            full = quoted(kb::sdk::adFormatName(o.fullScreen->format));
            bool video = o.fullScreen->format != kb::sdk::AdFormat::Interstitial;
            closable = !video || o.fullScreen->finished;
            int w = 0, h = 0;
            kb::web::canvasSize(w, h);
            kb::Rect r = kb::SdkOverlay::layout(w, h, video).close;
            char text[128];
            std::snprintf(text, sizeof text, "[%.1f, %.1f, %.1f, %.1f]", r.x, h - r.y - r.h, r.w, r.h);
            close = text;
        }
        for (const auto& b : o.banners) banners += b.visible && b.loaded ? 1 : 0;
    }
    g_answer = "{\"toast\": " + (toast ? quoted(toast->text) : std::string("null")) +
               ", \"share\": " + (share ? quoted(share->text) : std::string("null")) + ", \"fullScreen\": " + full + ", \"closable\": " + (closable ? "true" : "false") + ", \"close\": " + close +
               ", \"banners\": " + std::to_string(banners) + "}";
    return g_answer.c_str();
}

// The on-screen driving controls shown now, as JSON in canvas pixels from the top-left:
// {"layout": "Buttons"|"Tilt"|"Wheel"|"Joystick", "left", "right", "brake", "gas": [x, y] centres,
// "wheel", "stick": [x, y, radius]}; null when none are shown.
EMSCRIPTEN_KEEPALIVE const char* kb_web_touch_controls() {
    g_answer = "null";
    kb::Engine* e = nullptr;
    kb::UiLayout layout;
    int h = 0;
    if (!layoutNow(e, layout, h)) return g_answer.c_str();
    const kb::TouchControls* controls = nullptr;
    const kb::UiElement* el = kb::TouchControlsModel::shown(layout, &controls);
    if (!el) return g_answer.c_str();
    kb::TouchControlsModel::Geometry g = kb::TouchControlsModel::geometry(*el);
    const char* names[] = {"Buttons", "Tilt", "Wheel", "Joystick"};
    auto point = [h](kb::Vec2 p) {
        char t[64];
        std::snprintf(t, sizeof t, "[%.1f, %.1f]", p.x, h - p.y);
        return std::string(t);
    };
    auto circle = [h](kb::Vec2 p, float r) {
        char t[80];
        std::snprintf(t, sizeof t, "[%.1f, %.1f, %.1f]", p.x, h - p.y, r);
        return std::string(t);
    };
    auto centre = [](const kb::Rect& r) { return kb::Vec2{r.x + r.w / 2, r.y + r.h / 2}; };
    g_answer = std::string("{\"layout\": \"") + names[static_cast<int>(controls->currentLayout())] + "\", \"left\": " + point(g.left) +
               ", \"right\": " + point(g.right) + ", \"brake\": " + point(centre(g.brake)) + ", \"gas\": " + point(centre(g.gas)) +
               ", \"wheel\": " + circle(g.wheel, g.wheelRadius) + ", \"stick\": " + circle(g.stick, g.stickRadius) + "}";
    return g_answer.c_str();
}

// For the tests only: the control scheme a build would start with (the joystick has no button in
// the game's menus), set as the menus' buttons set the others. "" answers the scheme now.
EMSCRIPTEN_KEEPALIVE const char* kb_web_control_scheme(const char* name) {
    g_answer.clear();
    kb::Engine* e = kb::Engine::current();
    if (!e) return g_answer.c_str();
    kb::vehicle::VehicleSettings& settings = kb::vehicle::VehicleSettings::of(*e);
    kb::vehicle::ControlScheme scheme;
    if (name && *name && kb::vehicle::parseControlScheme(name, scheme)) settings.setMobileInputType(scheme);
    g_answer = kb::vehicle::controlSchemeName(settings.mobileInputType());
    return g_answer.c_str();
}

} // extern "C"
