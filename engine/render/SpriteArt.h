#pragma once
// Procedural sprite art. A Sprite without a texture is drawn by the renderer from its NAME, using
// the vocabulary below; Image.color tints the result (multiplied, alpha included). The art is
// rasterised on the CPU (no GL here, so it is testable headless) at the pixel size it is shown at,
// and cached by the renderer.
//
// Colours: "white" art is drawn in whites and light greys so that Image.color gives it its colour;
// art with a colour in its name (button_green, icon_coin ...) carries its own palette and a white
// Image.color shows it as designed. Every shape is anti-aliased; panels, buttons and icons carry a
// soft drop shadow that is drawn slightly outside the element's rect.
//
// SHAPES (scaled to the element's rect; corners keep their size, the middle stretches):
//   "" / "white" / "square"     plain rectangle, no shadow (backgrounds, dimming overlays, bars)
//   "rounded"                   plain rounded rectangle, no shadow
//   "panel"                     rounded card with a soft shadow and a light rim       (white)
//   "panel_dark"                translucent navy card for overlays on the 3D view     (coloured)
//   "panel_header"              card whose top band is darker (title strip)           (white)
//   "button"                    glossy rounded button with a darker bottom lip         (white)
//   "button_green" "button_red" "button_yellow" "button_blue" "button_orange"
//   "button_purple" "button_grey"                                                     (coloured)
//   "button_round", "button_round_green" ... (same colours): a round glossy button; give it a
//                               square rect
//   "circle"                    filled disc (an ellipse in a non-square rect)          (white)
//   "ring"                      circle outline                                         (white)
//   "fuel_bar"                  the gauge's fill: rounded bar with a gloss stripe; use with
//                               Image.filled, fillAmount cuts it left to right         (white)
//   "fuel_bar_bg"               the gauge's trough, dark and inset                     (coloured)
//   "checkpoint_banner"         a ribbon banner with folded ends                       (white)
//   "logo"                      the game's badge: a parking "P" sign with a car       (coloured)
//   "spinner"                   loading ring with a fading tail; the renderer turns it (white)
//   "gradient_top" / "gradient_bottom"  vertical fade to transparent (edge shading)     (white)
//   "vignette"                  darkened edges, clear middle                           (white)
//
// ICONS (a glyph drawn in the middle of the rect, kept square, with a soft dark shadow):
//   white glyphs: "icon_sound_on" "icon_sound_off" "icon_music_on" "icon_music_off" "icon_pause"
//     "icon_play" "icon_settings" "icon_camera" "icon_back" "icon_next" "icon_prev" "icon_home"
//     "icon_restart" "icon_close" "icon_check" "icon_share" "icon_rate" "icon_more" "icon_menu"
//     "icon_privacy" "icon_quit" "icon_video" "icon_tilt" "icon_touch" "icon_steer"
//     "icon_joystick" "icon_car" "icon_plus" "icon_info" "icon_flag" "icon_lock" "icon_unlock"
//     "icon_arrow_left" "icon_arrow_right" "icon_arrow_up" "icon_arrow_down"
//   coloured glyphs: "icon_coin" (gold) "icon_fuel" (red can) "icon_star" (gold) "icon_gift"
//     "icon_trophy" "icon_lock_gold" "icon_star_empty" (grey outline)
//   highlighted versions: "icon_yellow_<name>" for any white glyph above (e.g. "icon_yellow_tilt",
//     "icon_yellow_touch"): the glyph in yellow on a soft yellow glow, for the selected choice.
//
// DRIVING CONTROLS (what the on-screen controls are drawn with; usable by screens too):
//   "pedal_gas" "pedal_brake" "steering_wheel" "joystick_base" "joystick_knob"
//   "touch_left" "touch_right" (round arrow buttons)
//
// A name outside the vocabulary logs one warning and is drawn as "rounded", so a typo is visible
// but never breaks a screen.
#include "engine/core/Math.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kb {

enum class ArtKind {
    Solid,     // a flat rectangle in the tint colour; no pixels needed
    NineSlice, // corners fixed, edges and middle stretched
    Picture,   // drawn at the rect's size (icons keep a square glyph in the middle)
    Stretch,   // a small image stretched over the whole rect (gradients)
};

// How an art name is laid out on a rect.
struct ArtInfo {
    ArtKind kind = ArtKind::Solid;
    float cornerRadius = 0; // reference units, NineSlice only
    float shadowPad = 0;    // reference units drawn outside the rect on each side
    bool spins = false;     // the renderer rotates it with time
    bool square = false;    // keeps a square aspect (icons), centred in the rect
    bool known = true;      // false: the name is not in the vocabulary (drawn as "rounded")
};

// Premultiplied RGBA, rows top to bottom.
struct ArtImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    // NineSlice: pixels of the fixed border on each side (includes the shadow pad).
    int sliceLeft = 0, sliceRight = 0, sliceTop = 0, sliceBottom = 0;
    // Pixels of the image that lie outside the element's rect on each side (the shadow).
    int padLeft = 0, padRight = 0, padTop = 0, padBottom = 0;
    bool empty() const { return width == 0 || height == 0; }
    // Premultiplied RGBA of one pixel, for tests and sampling.
    const uint8_t* at(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

class SpriteArt {
public:
    // Every name of the vocabulary, highlighted icon variants included.
    static const std::vector<std::string>& names();
    static bool known(std::string_view name);
    static ArtInfo info(std::string_view name);

    // Rasterises `name`. `pixelsPerUnit` is the canvas scale (window pixels per reference unit);
    // `width` x `height` is the element's size in pixels. NineSlice art returns a small patch whose
    // border follows `pixelsPerUnit`; Picture art returns width x height plus the shadow pad.
    // An unknown name draws "rounded" and logs one warning per name. A large picture is drawn in
    // bands on several cores at once; `bands` says how many (0: by its size). The bytes are the
    // same however many.
    static ArtImage draw(std::string_view name, int width, int height, float pixelsPerUnit, int bands = 0);
};

} // namespace kb
