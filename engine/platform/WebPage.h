#pragma once
// What the game asks of the page it runs in (the browser build only; engine/platform/WebPage.cpp
// is compiled there alone): the canvas's drawing buffer, fitted to its CSS size and the screen's
// pixel ratio (CanvasFit.h); whether the page shows its turn-your-phone screen (the shell sets
// Module.kbAway), during which the game holds as it does when its window is away; and the device's
// tilt, from the browser's motion events.
#include "engine/core/Math.h"

#include <optional>

namespace kb::web {

// Sets the canvas's drawing buffer to what canvasPixels() gives for it now, if it differs, and
// returns the size. Call once a frame, before anything reads or draws the frame's size.
void fitCanvas(int& width, int& height);
// The drawing buffer's size as it is.
void canvasSize(int& width, int& height);
// The shell shows its turn-your-phone screen (a phone held upright).
bool away();
// Starts listening to the device's motion (once); afterwards the latest gravity in screen axes
// (x to the right of the screen, y up it), in g, or nothing before the device has reported any.
std::optional<Vec3> tilt();
// The quality rung the page pins (Module.kbQualityRung, for measuring each rung), or -1: the
// ladder chooses.
int pinnedQualityRung();
// Tells the page the rung in use (Module.kbQuality: rung, scale, shadowMap, software, median).
void reportQuality(int rung, float scale, int shadowMapSize, bool software, double medianSeconds);

} // namespace kb::web
