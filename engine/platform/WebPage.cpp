#include "WebPage.h"

#include "CanvasFit.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cmath>

namespace kb::web {

namespace {

constexpr const char* kCanvas = "#canvas";
constexpr double kGravity = 9.80665;

std::optional<Vec3> g_tilt;

// The browser reports what the device feels, gravity's reaction included, in the device's own
// axes (x right and y up its natural, upright orientation). The game wants gravity in the
// screen's axes, and a phone held sideways has turned its screen by the orientation's angle.
// (The toolchain does not fill in supportedFields; a value the device does not report is NaN.)
EM_BOOL onMotion(int, const EmscriptenDeviceMotionEvent* e, void*) {
    double x = -e->accelerationIncludingGravityX / kGravity, y = -e->accelerationIncludingGravityY / kGravity;
    double z = -e->accelerationIncludingGravityZ / kGravity;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return EM_FALSE;
    double angle = EM_ASM_DOUBLE({
        var o = screen.orientation;
        return o && typeof o.angle === 'number' ? o.angle : (typeof window.orientation === 'number' ? window.orientation : 0);
    }) * static_cast<double>(kDegToRad);
    double c = std::cos(angle), s = std::sin(angle);
    g_tilt = Vec3{static_cast<float>(x * c - y * s), static_cast<float>(x * s + y * c), static_cast<float>(z)};
    return EM_FALSE;
}

} // namespace

void canvasSize(int& width, int& height) {
    width = height = 0;
    emscripten_get_canvas_element_size(kCanvas, &width, &height);
}

void fitCanvas(int& width, int& height) {
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size(kCanvas, &cssW, &cssH);
    CanvasPixels want = canvasPixels(cssW, cssH, emscripten_get_device_pixel_ratio());
    canvasSize(width, height);
    if (want.width == width && want.height == height) return;
    emscripten_set_canvas_element_size(kCanvas, want.width, want.height);
    width = want.width;
    height = want.height;
}

bool away() { return EM_ASM_INT({ return Module.kbAway ? 1 : 0; }) != 0; }

std::optional<Vec3> tilt() {
    static const bool listening =
        emscripten_set_devicemotion_callback(nullptr, EM_FALSE, onMotion) == EMSCRIPTEN_RESULT_SUCCESS;
    (void)listening;
    return g_tilt;
}

int pinnedQualityRung() {
    return EM_ASM_INT({ return typeof Module.kbQualityRung === 'number' ? Module.kbQualityRung : -1; });
}

void reportQuality(int rung, float scale, int shadowMapSize, bool software, double medianSeconds) {
    // (No commas outside the call's own: the macro would split the code there.)
    EM_ASM({
        var q = Module.kbQuality || (Module.kbQuality = {});
        q.rung = $0;
        q.scale = $1;
        q.shadowMap = $2;
        q.software = $3 !== 0;
        q.median = $4;
    }, rung, scale, shadowMapSize, software ? 1 : 0, medianSeconds);
}

} // namespace kb::web
