/*
 * Draws the UI's sprites in code: a sprite name, a pixel size and a scale go in, and an RGBA image
 * with its padding and slice borders comes out. SpriteArt::draw finds the name's Entry in table(),
 * and the entry's kind selects a single white pixel, a stretched gradient, a nine-slice box or a
 * full-size picture. Shapes are signed distance functions that a Painter fills back to front,
 * either in a unit-square frame or in pixels, so a frame has to be set before shapes are painted.
 * The name and glyph tables are built on first use and then only read; the set of names already
 * warned about does change and has its own lock.
 */
#include "SpriteArt.h"

#include "ArtPainter.h"

#include "engine/core/Log.h"
#include "engine/core/Parallel.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>
#include <set>

namespace kb {

namespace {

using namespace art;

// ---- palette ---------------------------------------------------------------------------------------

constexpr RGB kWhite{1, 1, 1};
constexpr RGB kGreen{0.30f, 0.80f, 0.33f};
constexpr RGB kRed{0.93f, 0.27f, 0.27f};
constexpr RGB kYellow{1.0f, 0.79f, 0.16f};
constexpr RGB kBlue{0.18f, 0.55f, 1.0f};
constexpr RGB kOrange{1.0f, 0.55f, 0.12f};
constexpr RGB kPurple{0.60f, 0.36f, 1.0f};
constexpr RGB kGrey{0.55f, 0.60f, 0.68f};
constexpr RGB kGold{1.0f, 0.78f, 0.18f};
constexpr RGB kNavy{0.08f, 0.11f, 0.19f};

// One row of the button palette. The suffix becomes part of a sprite name, so renaming it renames
// the sprites that layouts ask for.
struct ColourName {
    const char* suffix;
    RGB rgb;
};
// table() turns each row into two sprites, for instance "button_green" and "button_round_green",
// so a new row needs no other change in this file.
constexpr ColourName kButtonColours[] = {{"green", kGreen},   {"red", kRed},       {"yellow", kYellow}, {"blue", kBlue},
                                         {"orange", kOrange}, {"purple", kPurple}, {"grey", kGrey}};

// ---- glyphs ------------------------------------------------------------------------------------------
// Each glyph is a signed distance in glyph units: the unit square, y down, centre (0.5, 0.5).

using Glyph = std::function<float(V)>;

// Distances are negative inside a shape, so min() joins two shapes, max(a, -b) cuts b out of a,
// and subtracting a constant grows the outline. The box ends at x = 0.36 and the cone starts at
// 0.28, so they overlap without a seam.
float speaker(V p) {
    float box = sdBox(p, {0.27f, 0.5f}, {0.09f, 0.11f}, 0.02f);
    float cone = sdPoly(p, {{0.28f, 0.39f}, {0.5f, 0.2f}, {0.5f, 0.8f}, {0.28f, 0.61f}});
    return std::min(box, cone) - 0.01f;
}

// The stems rise from the right side of each head, and the slanted beam overlaps both stem tops,
// so the five parts read as one outline.
float note(V p) {
    float h1 = sdEllipse(p, {0.33f, 0.72f}, {0.12f, 0.09f});
    float h2 = sdEllipse(p, {0.71f, 0.64f}, {0.12f, 0.09f});
    float s1 = sdSegment(p, {0.43f, 0.72f}, {0.43f, 0.27f}, 0.035f);
    float s2 = sdSegment(p, {0.81f, 0.64f}, {0.81f, 0.19f}, 0.035f);
    float beam = sdPoly(p, {{0.40f, 0.22f}, {0.845f, 0.13f}, {0.845f, 0.27f}, {0.40f, 0.36f}});
    return std::min({h1, h2, s1, s2, beam});
}

// Cuts a wide diagonal out of the glyph first and then adds a thinner one. With radii 0.095 and
// 0.045 that leaves 0.05 of clear space on each side of the slash; in the reverse order the cut
// would erase the slash itself.
float slashThrough(float glyph, V p) {
    float gap = sdSegment(p, {0.14f, 0.14f}, {0.86f, 0.86f}, 0.095f);
    float slash = sdSegment(p, {0.14f, 0.14f}, {0.86f, 0.86f}, 0.045f);
    return std::min(std::max(glyph, -gap), slash);
}

// x0 holds the two open ends and x1 the tip. The left version uses mirrored values (0.38 becomes
// 0.62, 0.64 becomes 0.36), so prev and next match exactly.
float chevron(V p, bool right) {
    float x0 = right ? 0.38f : 0.62f, x1 = right ? 0.64f : 0.36f;
    return std::min(sdSegment(p, {x0, 0.24f}, {x1, 0.5f}, 0.075f), sdSegment(p, {x1, 0.5f}, {x0, 0.76f}, 0.075f));
}

// The centre hole is cut after the teeth have been joined to the disc. Each tooth reaches from
// 0.11 to 0.29 while the disc's edge is at 0.23, so the teeth are rooted in the disc.
float gear(V p) {
    float d = sdCircle(p, {0.5f, 0.5f}, 0.27f);
    for (int i = 0; i < 8; ++i) {
        // Turning the sample point instead of the tooth lets one upright box serve for all eight
        // positions, 45 degrees apart.
        V q = rotate(p, {0.5f, 0.5f}, -45.0f * static_cast<float>(i));
        d = std::min(d, sdBox(q, {0.5f, 0.2f}, {0.065f, 0.09f}, 0.02f));
    }
    return std::max(d, -sdCircle(p, {0.5f, 0.5f}, 0.12f));
}

float starShape(V p, float outer, float inner) { return sdStar(p, {0.5f, 0.53f}, outer, inner, 5); }

// The keyhole is a circle with a slot below it, cut through so that the background shows.
// drawGoldLock repeats these measurements in colour, so change both together.
float lockBody(V p) {
    float body = sdBox(p, {0.5f, 0.65f}, {0.26f, 0.2f}, 0.05f);
    float hole = std::min(sdCircle(p, {0.5f, 0.61f}, 0.055f), sdBox(p, {0.5f, 0.7f}, {0.025f, 0.07f}, 0.01f));
    return std::max(body, -hole);
}

float shackle(V p, float lift, float openShift) {
    V c{0.5f + openShift, 0.42f - lift};
    float arc = sdArc(p, c, 0.16f, 0.045f, 180.0f, 360.0f);
    float l = sdSegment(p, {c.x - 0.16f, c.y}, {c.x - 0.16f, 0.47f}, 0.045f);
    float r = sdSegment(p, {c.x + 0.16f, c.y}, {c.x + 0.16f, openShift > 0 ? c.y + 0.02f : 0.47f}, 0.045f);
    return std::min({arc, l, r});
}

// The order matters: windows and wheel arches are cut from the joined body first, then the wheels
// are added. An arch of 0.11 round a wheel of 0.08 leaves a 0.03 gap; wheels added before the
// arches were cut would vanish with them.
float carSide(V p) {
    float body = sdBox(p, {0.5f, 0.58f}, {0.38f, 0.11f}, 0.06f);
    float cabin = sdPoly(p, {{0.28f, 0.5f}, {0.37f, 0.3f}, {0.64f, 0.3f}, {0.76f, 0.5f}});
    float window = sdPoly(p, {{0.34f, 0.47f}, {0.405f, 0.345f}, {0.49f, 0.345f}, {0.49f, 0.47f}});
    float window2 = sdPoly(p, {{0.53f, 0.47f}, {0.53f, 0.345f}, {0.615f, 0.345f}, {0.69f, 0.47f}});
    float shape = std::min(body, cabin - 0.02f);
    shape = std::max(shape, -std::min(window, window2));
    float arches = std::min(sdCircle(p, {0.3f, 0.69f}, 0.11f), sdCircle(p, {0.7f, 0.69f}, 0.11f));
    shape = std::max(shape, -arches);
    float wheels = std::min(sdCircle(p, {0.3f, 0.69f}, 0.08f), sdCircle(p, {0.7f, 0.69f}, 0.08f));
    return std::min(shape, wheels);
}

// The unturned triangle has its tip at x = 0.22 and points left. The other directions come from
// turning the sample point, and the final 0.04 rounds the corners outwards.
float arrowTriangle(V p, float angleDeg) {
    V q = rotate(p, {0.5f, 0.5f}, angleDeg);
    return sdPoly(q, {{0.22f, 0.5f}, {0.6f, 0.2f}, {0.6f, 0.8f}}) - 0.04f;
}

// The screen and the button are holes in the case, since a glyph is filled in one colour and can
// show detail only through gaps.
float phone(V p, float angle) {
    V q = rotate(p, {0.5f, 0.5f}, angle);
    float outer = sdBox(q, {0.5f, 0.5f}, {0.16f, 0.28f}, 0.05f);
    float inner = sdBox(q, {0.5f, 0.49f}, {0.11f, 0.2f}, 0.01f);
    float button = sdCircle(q, {0.5f, 0.735f}, 0.025f);
    return std::max(outer, -std::min(inner, button));
}

// Also passed straight to the Painter as the shadow shape of the steering_wheel picture, so a
// change here alters that sprite as well as the icons.
float wheelGlyph(V p) {
    float rim = sdRing(p, {0.5f, 0.5f}, 0.33f, 0.06f);
    float hub = sdCircle(p, {0.5f, 0.5f}, 0.09f);
    float s1 = sdSegment(p, {0.5f, 0.5f}, {0.19f, 0.44f}, 0.045f);
    float s2 = sdSegment(p, {0.5f, 0.5f}, {0.81f, 0.44f}, 0.045f);
    float s3 = sdSegment(p, {0.5f, 0.5f}, {0.5f, 0.82f}, 0.045f);
    return std::min({rim, hub, s1, s2, s3});
}

// Keys are bare names; table() publishes each as "icon_" and "icon_yellow_" plus the key. The map
// is built on the first call, which table() makes, so the bands that later draw in parallel only
// read it.
const std::map<std::string, Glyph, std::less<>>& glyphs() {
    static const std::map<std::string, Glyph, std::less<>> g = {
        {"sound_on",
         [](V p) {
             // Angles are in degrees from the right-hand side, so -50 to 50 gives two waves that
             // open away from the speaker.
             float w1 = sdArc(p, {0.5f, 0.5f}, 0.16f, 0.04f, -50, 50);
             float w2 = sdArc(p, {0.5f, 0.5f}, 0.3f, 0.04f, -50, 50);
             return std::min({speaker(p), w1, w2});
         }},
        {"sound_off",
         [](V p) {
             float x1 = sdSegment(p, {0.62f, 0.38f}, {0.84f, 0.62f}, 0.045f);
             float x2 = sdSegment(p, {0.62f, 0.62f}, {0.84f, 0.38f}, 0.045f);
             return std::min({speaker(p), x1, x2});
         }},
        {"music_on", [](V p) { return note(p); }},
        {"music_off", [](V p) { return slashThrough(note(p), p); }},
        {"pause",
         [](V p) {
             return std::min(sdBox(p, {0.36f, 0.5f}, {0.085f, 0.28f}, 0.035f),
                             sdBox(p, {0.64f, 0.5f}, {0.085f, 0.28f}, 0.035f));
         }},
        {"play", [](V p) { return sdPoly(p, {{0.36f, 0.24f}, {0.36f, 0.76f}, {0.76f, 0.5f}}) - 0.05f; }},
        {"settings", [](V p) { return gear(p); }},
        {"camera",
         [](V p) {
             float body = sdBox(p, {0.5f, 0.57f}, {0.36f, 0.23f}, 0.06f);
             float bump = sdBox(p, {0.5f, 0.32f}, {0.12f, 0.06f}, 0.03f);
             float lens = sdCircle(p, {0.5f, 0.58f}, 0.15f);
             float shape = std::max(std::min(body, bump), -lens);
             // The lens hole has radius 0.15 and a disc of 0.085 is put back inside it, which
             // leaves a clear ring 0.065 wide.
             return std::min(shape, sdCircle(p, {0.5f, 0.58f}, 0.085f));
         }},
        {"back",
         [](V p) {
             // The shaft starts a little inside the arrow's tip, at 0.3 rather than 0.26, so its
             // round end does not poke out past the point.
             float shaft = sdSegment(p, {0.3f, 0.5f}, {0.78f, 0.5f}, 0.065f);
             float h1 = sdSegment(p, {0.26f, 0.5f}, {0.48f, 0.28f}, 0.065f);
             float h2 = sdSegment(p, {0.26f, 0.5f}, {0.48f, 0.72f}, 0.065f);
             return std::min({shaft, h1, h2});
         }},
        {"next", [](V p) { return chevron(p, true); }},
        {"prev", [](V p) { return chevron(p, false); }},
        {"home",
         [](V p) {
             float roof = sdPoly(p, {{0.5f, 0.14f}, {0.88f, 0.5f}, {0.12f, 0.5f}}) - 0.02f;
             float body = sdBox(p, {0.5f, 0.64f}, {0.24f, 0.2f}, 0.03f);
             // The door runs from y = 0.62 to 0.86, past the body's lower edge at 0.84, so the cut
             // opens the bottom instead of leaving a thin sill.
             float door = sdBox(p, {0.5f, 0.74f}, {0.07f, 0.12f}, 0.02f);
             return std::max(std::min(roof, body), -door);
         }},
        {"restart",
         [](V p) {
             // The arc covers 270 degrees and leaves a quarter open. Its -60 degree end lies near
             // (0.635, 0.286), inside the triangle that forms the arrowhead.
             float arc = sdArc(p, {0.5f, 0.52f}, 0.27f, 0.065f, -60, 210);
             float head = sdPoly(p, {{0.64f, 0.1f}, {0.82f, 0.34f}, {0.52f, 0.38f}}) - 0.015f;
             return std::min(arc, head);
         }},
        {"close",
         [](V p) {
             return std::min(sdSegment(p, {0.26f, 0.26f}, {0.74f, 0.74f}, 0.075f),
                             sdSegment(p, {0.26f, 0.74f}, {0.74f, 0.26f}, 0.075f));
         }},
        {"check",
         [](V p) {
             return std::min(sdSegment(p, {0.22f, 0.52f}, {0.42f, 0.72f}, 0.075f),
                             sdSegment(p, {0.42f, 0.72f}, {0.8f, 0.3f}, 0.075f));
         }},
        {"share",
         [](V p) {
             float a = sdCircle(p, {0.28f, 0.5f}, 0.11f), b = sdCircle(p, {0.72f, 0.26f}, 0.11f);
             float c = sdCircle(p, {0.72f, 0.74f}, 0.11f);
             float l1 = sdSegment(p, {0.28f, 0.5f}, {0.72f, 0.26f}, 0.035f);
             float l2 = sdSegment(p, {0.28f, 0.5f}, {0.72f, 0.74f}, 0.035f);
             return std::min({a, b, c, l1, l2});
         }},
        {"rate", [](V p) { return starShape(p, 0.4f, 0.17f) - 0.02f; }},
        {"more",
         [](V p) {
             return std::min({sdCircle(p, {0.22f, 0.5f}, 0.09f), sdCircle(p, {0.5f, 0.5f}, 0.09f),
                              sdCircle(p, {0.78f, 0.5f}, 0.09f)});
         }},
        {"menu",
         [](V p) {
             return std::min({sdBox(p, {0.5f, 0.28f}, {0.3f, 0.055f}, 0.05f), sdBox(p, {0.5f, 0.5f}, {0.3f, 0.055f}, 0.05f),
                              sdBox(p, {0.5f, 0.72f}, {0.3f, 0.055f}, 0.05f)});
         }},
        {"privacy",
         [](V p) {
             float shield = sdPoly(p, {{0.5f, 0.12f}, {0.82f, 0.24f}, {0.78f, 0.56f}, {0.5f, 0.88f}, {0.22f, 0.56f},
                                       {0.18f, 0.24f}}) - 0.02f;
             // The tick is subtracted from the shield rather than drawn on it, because a second
             // shape of the same colour would disappear.
             float tick = std::min(sdSegment(p, {0.36f, 0.5f}, {0.47f, 0.62f}, 0.045f),
                                   sdSegment(p, {0.47f, 0.62f}, {0.66f, 0.38f}, 0.045f));
             return std::max(shield, -tick);
         }},
        {"quit",
         [](V p) {
             // Running from -55 to 235 degrees leaves a 70 degree gap centred straight up, and the
             // bar passes through that gap.
             float arc = sdArc(p, {0.5f, 0.54f}, 0.28f, 0.065f, -55, 235);
             float bar = sdSegment(p, {0.5f, 0.14f}, {0.5f, 0.5f}, 0.065f);
             return std::min(arc, bar);
         }},
        {"video",
         [](V p) {
             // The play triangle is taken out last, from the body and lens together, so it stays a
             // hole whatever those two cover.
             float body = sdBox(p, {0.42f, 0.5f}, {0.27f, 0.2f}, 0.06f);
             float lens = sdPoly(p, {{0.68f, 0.5f}, {0.9f, 0.32f}, {0.9f, 0.68f}}) - 0.02f;
             float play = sdPoly(p, {{0.35f, 0.4f}, {0.35f, 0.6f}, {0.51f, 0.5f}}) - 0.01f;
             return std::max(std::min(body, lens), -play);
         }},
        {"tilt",
         [](V p) {
             float ph = phone(p, -22);
             float a1 = sdArc(p, {0.5f, 0.5f}, 0.42f, 0.035f, 200, 240);
             float a2 = sdArc(p, {0.5f, 0.5f}, 0.42f, 0.035f, 20, 60);
             float t1 = sdPoly(p, {{0.05f, 0.62f}, {0.2f, 0.6f}, {0.1f, 0.76f}});
             float t2 = sdPoly(p, {{0.95f, 0.38f}, {0.8f, 0.4f}, {0.9f, 0.24f}});
             return std::min({ph, a1, a2, t1, t2});
         }},
        {"touch",
         [](V p) {
             float dot = sdCircle(p, {0.5f, 0.5f}, 0.1f);
             float r1 = sdRing(p, {0.5f, 0.5f}, 0.22f, 0.03f);
             float r2 = sdArc(p, {0.5f, 0.5f}, 0.36f, 0.03f, -40, 40);
             float r3 = sdArc(p, {0.5f, 0.5f}, 0.36f, 0.03f, 140, 220);
             return std::min({dot, r1, r2, r3});
         }},
        {"steer", [](V p) { return wheelGlyph(p); }},
        {"joystick",
         [](V p) {
             float base = sdBox(p, {0.5f, 0.8f}, {0.3f, 0.07f}, 0.05f);
             float stick = sdSegment(p, {0.5f, 0.78f}, {0.5f, 0.38f}, 0.045f);
             float ball = sdCircle(p, {0.5f, 0.3f}, 0.14f);
             return std::min({base, stick, ball});
         }},
        {"car", [](V p) { return carSide(p); }},
        {"plus",
         [](V p) {
             return std::min(sdSegment(p, {0.5f, 0.2f}, {0.5f, 0.8f}, 0.08f), sdSegment(p, {0.2f, 0.5f}, {0.8f, 0.5f}, 0.08f));
         }},
        {"info",
         [](V p) {
             // The ring, dot and bar do not touch: the dot ends near y = 0.365 and the bar's round
             // top begins at 0.40.
             float ring = sdRing(p, {0.5f, 0.5f}, 0.36f, 0.05f);
             float dot = sdCircle(p, {0.5f, 0.31f}, 0.055f);
             float bar = sdSegment(p, {0.5f, 0.45f}, {0.5f, 0.7f}, 0.05f);
             return std::min({ring, dot, bar});
         }},
        {"flag",
         [](V p) {
             float pole = sdSegment(p, {0.27f, 0.14f}, {0.27f, 0.88f}, 0.04f);
             float cloth = sdPoly(p, {{0.3f, 0.15f}, {0.55f, 0.2f}, {0.8f, 0.14f}, {0.8f, 0.5f}, {0.55f, 0.56f},
                                      {0.3f, 0.51f}});
             return std::min(pole, cloth);
         }},
        {"lock", [](V p) { return std::min(lockBody(p), shackle(p, 0, 0)); }},
        {"unlock", [](V p) { return std::min(lockBody(p), shackle(p, 0.08f, 0.16f)); }},
        {"arrow_left", [](V p) { return arrowTriangle(p, 0); }},
        {"arrow_right", [](V p) { return arrowTriangle(p, 180); }},
        {"arrow_up", [](V p) { return arrowTriangle(p, -90); }}, // the picture's rows run downwards
        {"arrow_down", [](V p) { return arrowTriangle(p, 90); }},
        // A dart with a notched tail: long enough that its point reads at a glance whichever way it turns.
        {"pointer", [](V p) { return sdPoly(p, {{0.9f, 0.5f}, {0.14f, 0.16f}, {0.34f, 0.5f}, {0.14f, 0.84f}}) - 0.03f; }},
    };
    return g;
}

// ---- coloured glyphs ---------------------------------------------------------------------------------

void drawCoin(Painter& pt) {
    // Layers are painted back to front in the unit frame that drawPicture has set. Reordering them
    // would hide the smaller details under the larger discs.
    V c{0.5f, 0.5f};
    pt.fill([&](V p) { return sdCircle(p, c, 0.42f); }, lin(kGold * 0.72f));
    // Covers the darker disc except for a rim 0.05 wide (0.42 less 0.37). The gradient runs from
    // 0.13 to 0.87, which are the top and bottom of this inner disc.
    pt.fillGradient([&](V p) { return sdCircle(p, c, 0.37f); }, lin(kGold * 1.08f), lin(kGold * 0.9f), 0.13f, 0.87f);
    pt.fill([&](V p) { return sdRing(p, c, 0.3f, 0.018f); }, lin(kGold * 0.75f));
    pt.fill([&](V p) { return starShape(p, 0.2f, 0.085f); }, lin(kGold * 0.7f));
    // A translucent highlight on the upper left, since y runs down and 200 to 250 degrees
    // therefore lies above the centre.
    pt.fill([&](V p) { return sdArc(p, c, 0.33f, 0.025f, 200, 250); }, {1, 1, 1, 0.6f});
}

void drawFuel(Painter& pt) {
    auto body = [](V p) {
        return sdPoly(p, {{0.3f, 0.2f}, {0.78f, 0.2f}, {0.78f, 0.88f}, {0.22f, 0.88f}, {0.22f, 0.3f}}) - 0.03f;
    };
    // The spout goes first so that the can, painted next, covers its lower end.
    pt.fill([](V p) { return sdSegment(p, {0.26f, 0.22f}, {0.14f, 0.1f}, 0.05f); }, lin(RGB{0.75f, 0.12f, 0.1f}));
    pt.fill(body, lin(RGB{0.78f, 0.13f, 0.12f}));
    // The same outline as the body but drawn in by about 0.05 and grown by 0.01 instead of 0.03,
    // so the darker body stays visible as a border.
    pt.fillGradient([](V p) { return sdPoly(p, {{0.31f, 0.25f}, {0.73f, 0.25f}, {0.73f, 0.83f}, {0.27f, 0.83f}, {0.27f, 0.33f}}) - 0.01f; },
                    lin(RGB{1.0f, 0.33f, 0.28f}), lin(RGB{0.86f, 0.17f, 0.15f}), 0.25f, 0.85f);
    pt.fill([](V p) { return sdBox(p, {0.6f, 0.2f}, {0.12f, 0.05f}, 0.03f); }, lin(RGB{0.55f, 0.08f, 0.08f}));
    pt.fill(
        [](V p) {
            return std::min(sdSegment(p, {0.38f, 0.42f}, {0.62f, 0.7f}, 0.035f),
                            sdSegment(p, {0.38f, 0.7f}, {0.62f, 0.42f}, 0.035f));
        },
        lin(RGB{0.6f, 0.08f, 0.07f}));
    pt.fill([](V p) { return sdSegment(p, {0.3f, 0.32f}, {0.3f, 0.76f}, 0.02f); }, {1, 1, 1, 0.35f});
}

void drawStar(Painter& pt, bool empty) {
    if (empty) {
        // The absolute value turns the filled star into a line along its edge, 0.035 to each side,
        // and leaves the middle transparent.
        pt.fill([](V p) { return std::fabs(starShape(p, 0.42f, 0.18f)) - 0.035f; }, lin(RGB{0.62f, 0.65f, 0.7f}));
        return;
    }
    // The darker star of radius 0.44 stays visible as a border round the brighter one of 0.37
    // painted over it.
    pt.fill([](V p) { return starShape(p, 0.44f, 0.19f) - 0.015f; }, lin(kGold * 0.72f));
    pt.fillGradient([](V p) { return starShape(p, 0.37f, 0.16f); }, lin(RGB{1.0f, 0.9f, 0.35f}), lin(kGold * 0.95f), 0.15f,
                    0.85f);
}

void drawGift(Painter& pt) {
    RGB red{0.9f, 0.22f, 0.3f}, ribbon{1.0f, 0.82f, 0.25f};
    // The box is darkened and the lid is not. The lid is also 0.05 wider on each side, so the two
    // stay distinct without an outline.
    pt.fill([](V p) { return sdBox(p, {0.5f, 0.64f}, {0.3f, 0.22f}, 0.03f); }, lin(red * 0.85f));
    pt.fill([](V p) { return sdBox(p, {0.5f, 0.4f}, {0.35f, 0.08f}, 0.03f); }, lin(red));
    // The upright strip covers both box and lid, while the flat strip crosses the lid alone. The
    // bows are painted last, above the lid.
    pt.fill([](V p) { return std::min(sdBox(p, {0.5f, 0.6f}, {0.06f, 0.27f}, 0.0f), sdBox(p, {0.5f, 0.4f}, {0.35f, 0.03f}, 0)); },
            lin(ribbon));
    pt.fill([](V p) { return std::min(sdRing(p, {0.4f, 0.24f}, 0.08f, 0.03f), sdRing(p, {0.6f, 0.24f}, 0.08f, 0.03f)); },
            lin(ribbon));
}

void drawTrophy(Painter& pt) {
    auto cup = [](V p) {
        // With y running down, max() with p.y - 0.46 keeps only what lies above that height, which
        // gives the bowl a flat underside.
        float bowl = std::max(sdCircle(p, {0.5f, 0.28f}, 0.27f), p.y - 0.46f);
        // The box has the same half-width as the circle's radius, 0.27, so it squares off the
        // rounded upper part and gives the cup straight sides.
        bowl = std::min(bowl, sdBox(p, {0.5f, 0.2f}, {0.27f, 0.08f}, 0.0f));
        float handles = std::min(sdRing(p, {0.22f, 0.32f}, 0.09f, 0.03f), sdRing(p, {0.78f, 0.32f}, 0.09f, 0.03f));
        float stem = sdBox(p, {0.5f, 0.62f}, {0.05f, 0.1f}, 0.0f);
        float base = sdBox(p, {0.5f, 0.8f}, {0.2f, 0.07f}, 0.02f);
        return std::min({bowl, handles, stem, base});
    };
    pt.fill(cup, lin(kGold * 0.8f));
    pt.fill([](V p) { return std::max(sdCircle(p, {0.5f, 0.28f}, 0.22f), p.y - 0.42f); }, lin(kGold * 1.05f));
    // Adding 0.22 to the sample's y moves the star up by that much: starShape centres on 0.53, so
    // this one sits at 0.31, on the bowl.
    pt.fill([](V p) { return starShape(V{p.x, p.y + 0.22f}, 0.1f, 0.045f); }, lin(kGold * 0.75f));
}

// Body and shackle need different colours, so they are separate fills instead of one joined glyph.
// The shackle is first because the body has to cover the ends of its legs.
void drawGoldLock(Painter& pt) {
    pt.fill([](V p) { return shackle(p, 0, 0); }, lin(RGB{0.72f, 0.74f, 0.78f}));
    pt.fillGradient([](V p) { return sdBox(p, {0.5f, 0.65f}, {0.26f, 0.2f}, 0.05f); }, lin(kGold * 1.05f), lin(kGold * 0.78f), 0.45f,
                    0.85f);
    pt.fill([](V p) { return std::min(sdCircle(p, {0.5f, 0.61f}, 0.055f), sdBox(p, {0.5f, 0.7f}, {0.025f, 0.07f}, 0.01f)); },
            lin(kGold * 0.45f));
}

// ---- shapes -----------------------------------------------------------------------------------------

struct BoxGeom {
    // Made for the pixel frame; used in the unit frame the distances would be far out of scale.
    float x0, y0, x1, y1, r; // pixels, the element's rect inside the image
    // Works from edges to the centre and half-size that sdBox takes: a rect from (10, 10) to (30,
    // 20) gives centre (20, 15) and half-size (10, 5). The result is in pixels, so offsets such as
    // 2 * ppu can be added to it directly.
    float sd(V p) const {
        return sdBox(p, {(x0 + x1) * 0.5f, (y0 + y1) * 0.5f}, {(x1 - x0) * 0.5f, (y1 - y0) * 0.5f}, r);
    }
};

void drawButtonBox(Painter& pt, const BoxGeom& g, RGB base, float ppu) {
    // The face stops this far above the bottom, and the darker box under it shows through as a
    // raised edge. At ppu 1 it is 5 pixels; at 0.2 the sum gives 1, so the floor of 2 keeps the
    // edge visible.
    float lip = std::max(2.0f, 5.0f * ppu);
    BoxGeom face{g.x0, g.y0, g.x1, g.y1 - lip, g.r};
    pt.dropShadow([&](V p) { return g.sd(p); }, 0.35f, 5.0f * ppu, 3.0f * ppu);
    pt.fill([&](V p) { return g.sd(p); }, lin(base * 0.6f));
    pt.fillGradient([&](V p) { return face.sd(p); }, lin(lighten(base, 0.18f)), lin(base * 0.9f), g.y0, g.y1 - lip);
    // The highlight is inset by 3 * ppu and its radius shrinks by the same amount, 18 becoming 15
    // at ppu 1, so its upper corners run parallel to the button's. The floor of 1 stops the radius
    // from reaching zero or below at small sizes.
    BoxGeom gloss{g.x0 + 3 * ppu, g.y0 + 2.5f * ppu, g.x1 - 3 * ppu, g.y0 + g.r * 1.05f, std::max(1.0f, g.r - 3 * ppu)};
    pt.fillGradient([&](V p) { return gloss.sd(p); }, {1, 1, 1, 0.34f}, {1, 1, 1, 0.04f}, gloss.y0, gloss.y1);
    // This outline lies half inside and half outside the box's edge, and it comes last so that
    // neither face nor highlight covers it.
    pt.fill([&](V p) { return std::fabs(g.sd(p)) - 0.6f * ppu; }, lin(base * 0.45f, 0.55f));
}

// The header flag counts only for light panels: the dark branch returns before it is looked at.
void drawPanelBox(Painter& pt, const BoxGeom& g, float ppu, bool dark, bool header) {
    pt.dropShadow([&](V p) { return g.sd(p); }, dark ? 0.35f : 0.3f, 9.0f * ppu, 4.0f * ppu);
    if (dark) {
        pt.fill([&](V p) { return g.sd(p); }, lin(kNavy, 0.86f));
        // Shifting the distance before taking fabs keeps the line inside the box. At ppu 1 it
        // covers distances from -1.5 to 0, so the translucent white falls on the panel and not on
        // its shadow.
        pt.fill([&](V p) { return std::fabs(g.sd(p) + 0.75f * ppu) - 0.75f * ppu; }, {1, 1, 1, 0.14f});
        return;
    }
    pt.fillGradient([&](V p) { return g.sd(p); }, lin(RGB{1, 1, 1}), lin(RGB{0.93f, 0.94f, 0.96f}), g.y0, g.y1);
    if (header) {
        // The band is twice as tall as it needs to be and is then cut at one radius, which gives
        // round upper corners and a straight lower edge. With r = 24 it is 48 tall and the top 24
        // are kept. That strip lies within the top slice, whose border is at least one pixel
        // deeper.
        BoxGeom band{g.x0, g.y0, g.x1, g.y0 + g.r * 2.0f, g.r};
        pt.fill([&](V p) { return std::max(band.sd(p), p.y - (g.y0 + g.r)); }, lin(RGB{0.78f, 0.8f, 0.84f}));
    }
    pt.fill([&](V p) { return std::fabs(g.sd(p) + 0.6f * ppu) - 0.6f * ppu; }, lin(RGB{0.74f, 0.77f, 0.82f}));
}

// ---- table of names ------------------------------------------------------------------------------------

enum class Shape {
    // An entry's kind decides which switch its shape reaches. A box shape filed as a picture, or a
    // picture shape filed as a nine-slice, lands in a default branch and paints nothing, so a new
    // shape needs a case that matches its kind.
    Solid, Rounded, Panel, PanelDark, PanelHeader, Button, ButtonRound, Circle, Ring, FuelBar, FuelBarBg,
    Banner, Logo, Spinner, GradientTop, GradientBottom, Vignette, WhiteGlyph, GlyphYellow, Coin, Fuel, Star,
    StarEmpty, Gift, Trophy, GoldLock, PedalGas, PedalBrake, SteeringWheel, JoystickBase, JoystickKnob,
    TouchLeft, TouchRight
};

// What to draw for one sprite name. The glyph string is a key into glyphs() and is read only for
// WhiteGlyph and GlyphYellow.
struct Entry {
    // Needed because table() fills its map with operator[], which default-constructs an entry
    // before assigning to it.
    Entry() = default;
    Entry(Shape s, ArtInfo i, RGB c = {1, 1, 1}, std::string g = {}) : shape(s), info(i), colour(c), glyph(std::move(g)) {}
    Shape shape = Shape::Solid;
    ArtInfo info;
    RGB colour{1, 1, 1};
    std::string glyph;
};

// Radius and pad are given before scaling; draw() multiplies them by ppu, so a radius of 14
// becomes 28 pixels at ppu 2.
ArtInfo nine(float radius, float pad) { return {ArtKind::NineSlice, radius, pad, false, false, true}; }
// Pad is the room left round the element for shadows and glow. Zero makes the image exactly the
// size asked for.
ArtInfo picture(float pad, bool square) { return {ArtKind::Picture, 0, pad, false, square, true}; }
ArtInfo stretch() { return {ArtKind::Stretch, 0, 0, false, false, true}; }

// The initialiser of a local static runs once even if threads race to it, and nothing writes to
// the map afterwards. std::less<> lets a string_view be looked up without building a string.
const std::map<std::string, Entry, std::less<>>& table() {
    static const std::map<std::string, Entry, std::less<>> t = [] {
        std::map<std::string, Entry, std::less<>> m;
        ArtInfo solid{ArtKind::Solid, 0, 0, false, false, true};
        // An empty name is a valid request for plain white, so it does not cause the
        // unknown-sprite warning.
        m[""] = Entry(Shape::Solid, solid);
        m["white"] = Entry(Shape::Solid, solid);
        m["square"] = Entry(Shape::Solid, solid);
        m["rounded"] = Entry(Shape::Rounded, nine(14, 0));
        m["panel"] = Entry(Shape::Panel, nine(24, 16));
        m["panel_dark"] = Entry(Shape::PanelDark, nine(22, 16));
        m["panel_header"] = Entry(Shape::PanelHeader, nine(24, 16));
        m["button"] = Entry(Shape::Button, nine(18, 10), RGB{0.97f, 0.97f, 0.98f});
        m["button_round"] = Entry(Shape::ButtonRound, picture(10, true), RGB{0.97f, 0.97f, 0.98f});
        // Round buttons are pictures and not nine-slices, because a disc has no straight part that
        // could be stretched.
        for (auto& c : kButtonColours) {
            m[std::string("button_") + c.suffix] = Entry(Shape::Button, nine(18, 10), c.rgb);
            m[std::string("button_round_") + c.suffix] = Entry(Shape::ButtonRound, picture(10, true), c.rgb);
        }
        m["circle"] = Entry(Shape::Circle, picture(0, false));
        m["ring"] = Entry(Shape::Ring, picture(0, false));
        m["fuel_bar"] = Entry(Shape::FuelBar, nine(10, 0));
        m["fuel_bar_bg"] = Entry(Shape::FuelBarBg, nine(12, 0));
        m["checkpoint_banner"] = Entry(Shape::Banner, picture(10, false));
        m["logo"] = Entry(Shape::Logo, picture(12, true));
        m["spinner"] = Entry(Shape::Spinner, {ArtKind::Picture, 0, 0, true, true, true});
        m["gradient_top"] = Entry(Shape::GradientTop, stretch());
        m["gradient_bottom"] = Entry(Shape::GradientBottom, stretch());
        m["vignette"] = Entry(Shape::Vignette, stretch());
        // The glyph's key is copied into the entry, and the function is looked up again when the
        // sprite is drawn.
        for (auto& [name, fn] : glyphs()) {
            m["icon_" + name] = Entry(Shape::WhiteGlyph, picture(6, true), kWhite, name);
            m["icon_yellow_" + name] = Entry(Shape::GlyphYellow, picture(6, true), kYellow, name);
        }
        // These assignments follow the glyph loop, so if a glyph called "coin" were ever added,
        // the coloured art here would replace its white icon.
        m["icon_coin"] = Entry(Shape::Coin, picture(6, true));
        m["icon_fuel"] = Entry(Shape::Fuel, picture(6, true));
        m["icon_star"] = Entry(Shape::Star, picture(6, true));
        m["icon_star_empty"] = Entry(Shape::StarEmpty, picture(6, true));
        m["icon_gift"] = Entry(Shape::Gift, picture(6, true));
        m["icon_trophy"] = Entry(Shape::Trophy, picture(6, true));
        m["icon_lock_gold"] = Entry(Shape::GoldLock, picture(6, true));
        m["pedal_gas"] = Entry(Shape::PedalGas, picture(8, false));
        m["pedal_brake"] = Entry(Shape::PedalBrake, picture(8, false));
        m["steering_wheel"] = Entry(Shape::SteeringWheel, picture(8, true));
        m["joystick_base"] = Entry(Shape::JoystickBase, picture(6, true));
        m["joystick_knob"] = Entry(Shape::JoystickKnob, picture(8, true));
        m["touch_left"] = Entry(Shape::TouchLeft, picture(8, true));
        m["touch_right"] = Entry(Shape::TouchRight, picture(8, true));
        return m;
    }();
    return t;
}

// Unknown names get the "rounded" entry, so there is always something to draw. Both this function
// and SpriteArt::info dereference that entry unchecked, so "rounded" must stay in the table.
const Entry& lookup(std::string_view name, bool& known) {
    auto& t = table();
    auto it = t.find(name);
    known = it != t.end();
    // Known names return before the lock is reached, so ordinary drawing never waits on it.
    if (known) return it->second;
    static std::mutex mutex;
    static std::set<std::string, std::less<>> warned;
    {
        // insert() reports true only for a name not seen before, which limits the log to one line
        // per name however often it is drawn. The lock covers the set, since two callers could
        // meet an unknown name together.
        std::lock_guard lock(mutex);
        if (warned.insert(std::string(name)).second)
            logWarning("sprite '" + std::string(name) + "' has no texture and no procedural art; drawn as a plain rounded rectangle");
    }
    return t.find("rounded")->second;
}

// The glyph square inside a w x h area at (x, y).
void glyphFrame(Painter& pt, float x, float y, float w, float h) {
    // The shorter side sets the square and the rest is split evenly: for 100 x 60 at (10, 10) the
    // side is 60 and the square starts at (30, 10).
    float s = std::min(w, h);
    pt.setFrame(x + (w - s) * 0.5f, y + (h - s) * 0.5f, s);
}

// Expects the frame to be set already. Yellow glyphs get a glow and white ones a shadow, painted
// before the fill so that it stays behind.
void drawGlyph(Painter& pt, const Glyph& g, bool yellow, float ppu) {
    float s = pt.frameSize();
    if (yellow) {
        pt.glowUnits(g, lin(kYellow, 0.75f), 0.07f);
        pt.fill(g, lin(kYellow));
        // A darker line just inside the edge, 0.024 of the frame wide, so the glyph grows no
        // larger.
        pt.fill([&](V p) { return std::fabs(g(p) + 0.012f) - 0.012f; }, lin(kYellow * 0.7f, 0.8f));
    } else {
        // The floors are in pixels and keep the shadow visible on small icons: at a frame of 40
        // the first product is 1.4 and 1.5 is used instead.
        pt.dropShadowUnits(g, 0.45f, std::max(1.5f, 0.035f * s), std::max(1.0f, 0.025f * s));
        pt.fill(g, lin(kWhite));
    }
    (void)ppu;
}

// The rect is the element without its padding, in image pixels. Each band of a large picture calls
// this with the same arguments, so the result must depend on them alone; anything random or
// remembered between calls would show as seams.
void drawPicture(Painter& pt, const Entry& e, float x, float y, float w, float h, float ppu) {
    glyphFrame(pt, x, y, w, h);
    float s = pt.frameSize();
    switch (e.shape) {
    case Shape::WhiteGlyph:
    case Shape::GlyphYellow: {
        // Glyphs keep a small margin so their shadow and strokes stay inside.
        pt.setFrame(pt.frameX() + s * 0.06f, pt.frameY() + s * 0.06f, s * 0.88f);
        // The result of find() is used unchecked, because table() took e.glyph from a key of this
        // same map.
        drawGlyph(pt, glyphs().find(e.glyph)->second, e.shape == Shape::GlyphYellow, ppu);
        break;
    }
    case Shape::Coin: pt.dropShadowUnits([](V p) { return sdCircle(p, {0.5f, 0.5f}, 0.42f); }, 0.35f, 0.04f * s, 0.03f * s); drawCoin(pt); break;
    case Shape::Fuel: drawFuel(pt); break;
    case Shape::Star: pt.dropShadowUnits([](V p) { return starShape(p, 0.44f, 0.19f); }, 0.35f, 0.04f * s, 0.03f * s); drawStar(pt, false); break;
    case Shape::StarEmpty: drawStar(pt, true); break;
    case Shape::Gift: drawGift(pt); break;
    case Shape::Trophy: drawTrophy(pt); break;
    case Shape::GoldLock: drawGoldLock(pt); break;
    case Shape::Circle:
        // Leaves the square glyph frame for pixels, so that the shape fills the whole w x h area
        // and becomes an ellipse when the sides differ.
        pt.setPixelFrame();
        pt.fill([&](V p) { return sdEllipse(p, {x + w * 0.5f, y + h * 0.5f}, {w * 0.5f, h * 0.5f}); }, lin(kWhite));
        break;
    case Shape::Ring: {
        pt.setPixelFrame();
        // The stroke is 8 percent of the shorter side, 8 pixels for a 100 pixel ring. A 16 pixel
        // ring would get 1.28, so it is raised to 1.5.
        float t = std::max(1.5f, std::min(w, h) * 0.08f);
        pt.fill(
            [&](V p) {
                float d = sdEllipse(p, {x + w * 0.5f, y + h * 0.5f}, {w * 0.5f, h * 0.5f});
                // Keeps the points whose distance lies between -t and 0, so the stroke grows
                // inwards and never leaves the element's rect.
                return std::max(d, -(d + t));
            },
            lin(kWhite));
        break;
    }
    case Shape::ButtonRound: {
        auto disc = [](V p) { return sdCircle(p, {0.5f, 0.5f}, 0.47f); };
        // Smaller than the disc and slightly higher: the disc shows 0.05 below the face but only
        // 0.01 above it, which gives the same raised look as the square buttons.
        auto face = [](V p) { return sdCircle(p, {0.5f, 0.48f}, 0.44f); };
        pt.dropShadowUnits(disc, 0.35f, 0.04f * s, 0.03f * s);
        pt.fill(disc, lin(e.colour * 0.6f));
        pt.fillGradientUnits(face, lin(lighten(e.colour, 0.18f)), lin(e.colour * 0.9f), 0.04f, 0.92f);
        pt.fillGradientUnits([](V p) { return sdEllipse(p, {0.5f, 0.27f}, {0.3f, 0.17f}); }, {1, 1, 1, 0.38f}, {1, 1, 1, 0.04f}, 0.1f, 0.44f);
        pt.fill([&](V p) { return std::fabs(disc(p)) - 0.006f; }, lin(e.colour * 0.45f, 0.55f));
        break;
    }
    case Shape::Logo: {
        auto badge = [](V p) { return sdBox(p, {0.5f, 0.5f}, {0.44f, 0.44f}, 0.12f); };
        pt.dropShadowUnits(badge, 0.4f, 0.04f * s, 0.03f * s);
        pt.fill(badge, lin(kWhite));
        // Inset by 0.04 with a radius smaller by about as much, so the white badge shows as an
        // even border.
        pt.fillGradientUnits([](V p) { return sdBox(p, {0.5f, 0.5f}, {0.4f, 0.4f}, 0.09f); }, lin(RGB{0.25f, 0.6f, 1.0f}),
                             lin(RGB{0.08f, 0.33f, 0.85f}), 0.1f, 0.9f);
        // The two bars run from the stem to the ends of the half-round bowl and overlap both, so
        // the letter fills and casts its shadow as one shape.
        auto letter = [](V p) {
            float stem = sdBox(p, {0.37f, 0.4f}, {0.06f, 0.255f}, 0.015f);
            float bowl = sdArc(p, {0.5f, 0.32f}, 0.12f, 0.055f, -90, 90);
            float top = sdBox(p, {0.44f, 0.2f}, {0.07f, 0.055f}, 0.0f);
            float mid = sdBox(p, {0.44f, 0.44f}, {0.07f, 0.055f}, 0.0f);
            return std::min({stem, bowl, top, mid});
        };
        pt.dropShadowUnits(letter, 0.35f, 0.015f * s, 0.01f * s);
        pt.fill(letter, lin(kWhite));
        // Dividing by 0.5 draws the car at half size, with its centre moved to (0.56, 0.74).
        // Multiplying the result by 0.5 turns it back into a true distance in this frame; without
        // that the edge would be softened by the wrong amount.
        pt.fill([](V p) { return carSide(V{(p.x - 0.56f) / 0.5f + 0.5f, (p.y - 0.74f) / 0.5f + 0.5f}) * 0.5f; },
                lin(kYellow));
        break;
    }
    case Shape::Spinner: {
        pt.fillShaded(
            [](V p) { return sdRing(p, {0.5f, 0.5f}, 0.38f, 0.07f); },
            [](V p) {
                // atan2 gives -pi to pi, so the division and the added 0.5 map it to 0..1. The
                // ends meet on the left of the ring: just above that point a is 0, and just below
                // it is 1.
                float a = std::atan2(p.y - 0.5f, p.x - 0.5f) / 6.2831853f + 0.5f; // 0..1 round the ring
                // Opacity climbs from 0.12 to 1 round the ring and is 0.56 on the right, halfway.
                // The 0.12 keeps the faint end from vanishing.
                return lin(kWhite, 0.12f + 0.88f * a);
            });
        break;
    }
    case Shape::PedalGas:
    case Shape::PedalBrake: {
        bool gas = e.shape == Shape::PedalGas;
        pt.setPixelFrame();
        float pad = 8 * ppu;
        // Inset by 1.6 * ppu on each side, so that the plate's soft edge does not touch the
        // element's border.
        BoxGeom plate{x + pad * 0.2f, y + pad * 0.2f, x + w - pad * 0.2f, y + h - pad * 0.2f, std::min(w, h) * 0.16f};
        RGB accent = gas ? kGreen : kRed;
        pt.dropShadow([&](V p) { return plate.sd(p); }, 0.4f, 6 * ppu, 4 * ppu);
        pt.fill([&](V p) { return plate.sd(p); }, lin(RGB{0.16f, 0.18f, 0.22f}, 0.92f));
        BoxGeom inner{plate.x0 + w * 0.1f, plate.y0 + h * 0.1f, plate.x1 - w * 0.1f, plate.y1 - h * 0.1f, plate.r * 0.6f};
        pt.fillGradient([&](V p) { return inner.sd(p); }, lin(RGB{0.8f, 0.82f, 0.86f}), lin(RGB{0.5f, 0.52f, 0.57f}), inner.y0, inner.y1);
        int ribs = gas ? 6 : 4;
        for (int i = 0; i < ribs; ++i) {
            // The offsets 0.7 and 0.4 leave equal margins at both ends. With six ribs the first is
            // at 0.7 / 6.4 = 0.11 of the height and the last at 5.7 / 6.4 = 0.89.
            float ry = inner.y0 + (inner.y1 - inner.y0) * (static_cast<float>(i) + 0.7f) / (static_cast<float>(ribs) + 0.4f);
            pt.fill([&](V p) { return sdSegment(p, {inner.x0 + w * 0.08f, ry}, {inner.x1 - w * 0.08f, ry}, std::max(1.2f, h * 0.018f)); },
                    lin(RGB{0.18f, 0.19f, 0.22f}, 0.8f));
        }
        // The coloured border lies wholly inside the plate, 3 * ppu wide, and tells the two pedals
        // apart along with the number of ribs.
        pt.fill([&](V p) { return std::fabs(plate.sd(p) + 1.5f * ppu) - 1.5f * ppu; }, lin(accent));
        break;
    }
    case Shape::SteeringWheel: {
        auto rim = [](V p) { return sdRing(p, {0.5f, 0.5f}, 0.4f, 0.075f); };
        pt.dropShadowUnits(wheelGlyph, 0.4f, 0.03f * s, 0.02f * s);
        pt.fill(rim, lin(RGB{0.14f, 0.15f, 0.18f}));
        pt.fill([](V p) { return sdRing(p, {0.5f, 0.5f}, 0.43f, 0.012f); }, lin(RGB{0.4f, 0.42f, 0.48f}));
        for (int i = 0; i < 3; ++i) {
            // Gives -90, 30 and 150 degrees, three spokes evenly apart. They are painted over the
            // rim and before the hub, which hides the place where they meet.
            float a = -90.0f + 120.0f * static_cast<float>(i);
            pt.fill(
                [a](V p) {
                    V q = rotate(p, {0.5f, 0.5f}, a);
                    return sdSegment(q, {0.5f, 0.5f}, {0.5f + 0.37f, 0.5f}, 0.05f);
                },
                lin(RGB{0.22f, 0.23f, 0.27f}));
        }
        pt.fill([](V p) { return sdCircle(p, {0.5f, 0.5f}, 0.14f); }, lin(RGB{0.2f, 0.21f, 0.25f}));
        pt.fill([](V p) { return sdCircle(p, {0.5f, 0.5f}, 0.075f); }, lin(kRed));
        pt.fill([](V p) { return sdBox(p, {0.5f, 0.1f}, {0.03f, 0.04f}, 0.01f); }, lin(kYellow));
        break;
    }
    case Shape::JoystickBase: {
        auto disc = [](V p) { return sdCircle(p, {0.5f, 0.5f}, 0.47f); };
        pt.fill(disc, lin(kNavy, 0.45f));
        pt.fill([](V p) { return sdRing(p, {0.5f, 0.5f}, 0.46f, 0.012f); }, {1, 1, 1, 0.45f});
        // One arrowhead at the left edge is repeated on the four sides by turning the sample
        // point.
        for (float a : {0.0f, 90.0f, 180.0f, 270.0f})
            pt.fill(
                [a](V p) {
                    V q = rotate(p, {0.5f, 0.5f}, a);
                    return sdPoly(q, {{0.1f, 0.5f}, {0.19f, 0.42f}, {0.19f, 0.58f}}) - 0.01f;
                },
                {1, 1, 1, 0.55f});
        pt.fill([](V p) { return sdRing(p, {0.5f, 0.5f}, 0.2f, 0.01f); }, {1, 1, 1, 0.25f});
        break;
    }
    case Shape::JoystickKnob: {
        auto ball = [](V p) { return sdCircle(p, {0.5f, 0.5f}, 0.44f); };
        pt.dropShadowUnits(ball, 0.4f, 0.05f * s, 0.04f * s);
        // The gradient's limits, 0.06 and 0.94, are the top and bottom of the ball, so its full
        // range is used.
        pt.fillGradientUnits(ball, lin(RGB{0.98f, 0.98f, 1.0f}), lin(RGB{0.68f, 0.71f, 0.78f}), 0.06f, 0.94f);
        pt.fillGradientUnits([](V p) { return sdEllipse(p, {0.5f, 0.3f}, {0.25f, 0.14f}); }, {1, 1, 1, 0.7f}, {1, 1, 1, 0.0f}, 0.16f, 0.44f);
        break;
    }
    case Shape::TouchLeft:
    case Shape::TouchRight: {
        auto disc = [](V p) { return sdCircle(p, {0.5f, 0.5f}, 0.46f); };
        pt.dropShadowUnits(disc, 0.35f, 0.04f * s, 0.03f * s);
        pt.fill(disc, lin(kNavy, 0.6f));
        pt.fill([](V p) { return sdRing(p, {0.5f, 0.5f}, 0.44f, 0.018f); }, {1, 1, 1, 0.6f});
        float ang = e.shape == Shape::TouchLeft ? 0.0f : 180.0f;
        // The arrow is drawn at 0.7 of its size about the centre, and the distance is scaled back
        // by the same factor, as with the car in the logo.
        pt.fill([ang](V p) { return arrowTriangle(V{(p.x - 0.5f) / 0.7f + 0.5f, (p.y - 0.5f) / 0.7f + 0.5f}, ang) * 0.7f; },
                lin(kWhite));
        break;
    }
        case Shape::Banner: {
        pt.setPixelFrame();
        // Half the height is the upper limit, so a low banner still gets tails in proportion to
        // it.
        float r = std::min(h * 0.5f, 34 * ppu);
        BoxGeom g{x, y, x + w, y + h, r};
        // Folded tails hang below both ends; the band itself is the element's rect.
        float tail = r * 0.9f;
        // The band is drawn in from the element's rect to leave room for the tails. For a height
        // of 68 at ppu 1, r is 34 and tail 30.6, so the band loses about 16.8 on each side and
        // 10.7 at the bottom.
        BoxGeom band{g.x0 + tail * 0.55f, g.y0, g.x1 - tail * 0.55f, g.y1 - tail * 0.35f, r * 0.25f};
        // Each tail reaches under the band by 0.6 of the tail size and has a notch in its outer
        // edge. The overlap avoids a gap, and the band is painted afterwards to cover it.
        auto tails = [&](V p) {
            float l = sdPoly(p, {{g.x0, band.y0 + tail * 0.5f}, {band.x0 + tail * 0.6f, band.y0 + tail * 0.5f},
                                 {band.x0 + tail * 0.6f, g.y1}, {g.x0, g.y1}, {g.x0 + tail * 0.35f, (band.y0 + g.y1) * 0.5f + tail * 0.2f}});
            float rr = sdPoly(p, {{g.x1, band.y0 + tail * 0.5f}, {g.x1 - tail * 0.35f, (band.y0 + g.y1) * 0.5f + tail * 0.2f},
                                  {g.x1, g.y1}, {band.x1 - tail * 0.6f, g.y1}, {band.x1 - tail * 0.6f, band.y0 + tail * 0.5f}});
            return std::min(l, rr);
        };
        // The shadow is cast by band and tails joined; separate shadows would darken twice where
        // they overlap.
        pt.dropShadow([&](V p) { return std::min(band.sd(p), tails(p)); }, 0.3f, 5 * ppu, 3 * ppu);
        pt.fill(tails, lin(RGB{0.62f, 0.62f, 0.64f}));
        pt.fillGradient([&](V p) { return band.sd(p); }, lin(kWhite), lin(RGB{0.85f, 0.85f, 0.87f}), band.y0, band.y1);
        pt.fill([&](V p) { return std::fabs(band.sd(p) + 3 * ppu) - 0.8f * ppu; }, {1, 1, 1, 0.6f});
        break;
    }
    default: break;
    }
}

// Shapes other than the two gradients fall through to the vignette, so a new stretched shape needs
// its own test before that point.
void drawStretch(Painter& pt, Shape shape, int w, int h) {
    pt.setPixelFrame();
    // A constant distance far below zero puts every pixel deep inside the shape, so the colour
    // function alone decides the result and no edge is softened.
    pt.fillShaded([](V) { return -1000.0f; },
                  [&](V p) {
                      float v = p.y / static_cast<float>(h), u = p.x / static_cast<float>(w);
                      // The power makes the fade drop quickly at first: halfway down, the opacity
                      // is 0.5 to the power 1.6, about 0.33.
                      if (shape == Shape::GradientTop) return lin(kWhite, std::pow(1.0f - v, 1.6f));
                      if (shape == Shape::GradientBottom) return lin(kWhite, std::pow(v, 1.6f));
                      float dx = (u - 0.5f) * 2, dy = (v - 0.5f) * 2;
                      // Dividing by the square root of two makes r equal 1 in the corners. The
                      // middle of an edge gives 0.71.
                      float r = std::sqrt(dx * dx + dy * dy) / 1.4142f;
                      // Fully clear up to r = 0.45. At the middle of an edge a is about 0.47, and
                      // squaring it gives an opacity near 0.19, against 0.85 in the corners.
                      float a = std::clamp((r - 0.45f) / 0.55f, 0.0f, 1.0f);
                      return lin(kWhite, a * a * 0.85f);
                  });
}

} // namespace

// Collected once from the table and therefore in the map's sorted order. The empty name is left
// out, though known() accepts it.
const std::vector<std::string>& SpriteArt::names() {
    static const std::vector<std::string> n = [] {
        std::vector<std::string> v;
        for (auto& [name, e] : table())
            if (!name.empty()) v.push_back(name);
        return v;
    }();
    return n;
}

// Neither logs nor falls back, so it can be used to test a name without causing the warning that
// draw() gives.
bool SpriteArt::known(std::string_view name) { return table().count(name) > 0; }

// An unknown name gets the layout of "rounded", the same art draw() would produce for it, with
// known set to false. The flag is changed on a copy, so the shared table entry keeps its value.
ArtInfo SpriteArt::info(std::string_view name) {
    auto& t = table();
    auto it = t.find(name);
    if (it == t.end()) {
        ArtInfo i = t.find("rounded")->second.info;
        i.known = false;
        return i;
    }
    return it->second.info;
}

namespace {
// A band's share of a large picture: about a millisecond of the heaviest art.
constexpr int64_t kPixelsPerBand = 8192;
} // namespace

// The width and height are those of the element without padding, and only pictures use them; the
// other kinds choose their own size. With bands at zero or below, the picture's area decides how
// many there are.
ArtImage SpriteArt::draw(std::string_view name, int width, int height, float ppu, int bands) {
    bool isKnown = false;
    const Entry& e = lookup(name, isKnown);
    // The lower limits on scale and size keep zero or negative input from producing an empty or
    // negative-sized image.
    ppu = std::max(ppu, 0.05f);
    width = std::max(width, 1);
    height = std::max(height, 1);
    const ArtInfo& in = e.info;
    ArtImage out;
    switch (in.kind) {
    case ArtKind::Solid: {
        Painter pt(1, 1);
        pt.setPixelFrame();
        pt.fill([](V) { return -1.0f; }, lin(kWhite));
        return pt.finish();
    }
    case ArtKind::Stretch: {
        // The size is fixed because these gradients are meant to be stretched over their target,
        // so the size asked for plays no part.
        int w = 64, h = 64;
        Painter pt(w, h);
        drawStretch(pt, e.shape, w, h);
        return pt.finish();
    }
    case ArtKind::NineSlice: {
        float r = in.cornerRadius * ppu;
        int pad = static_cast<int>(std::ceil(in.shadowPad * ppu));
        // A slice has to hold the padding and the whole corner, plus one pixel to spare. For
        // "button" at ppu 2 the radius is 36 and the pad 20, so the border is 57 and the image 57
        // * 2 + 4 = 118 pixels wide, with 4 left in the middle to stretch.
        int border = pad + static_cast<int>(std::ceil(r)) + 1;
        int size = border * 2 + 4;
        Painter pt(size, size);
        pt.setPixelFrame();
        BoxGeom g{static_cast<float>(pad), static_cast<float>(pad), static_cast<float>(size - pad),
                  static_cast<float>(size - pad), r};
        switch (e.shape) {
        case Shape::Rounded: pt.fill([&](V p) { return g.sd(p); }, lin(kWhite)); break;
        case Shape::Panel: drawPanelBox(pt, g, ppu, false, false); break;
        case Shape::PanelDark: drawPanelBox(pt, g, ppu, true, false); break;
        case Shape::PanelHeader: drawPanelBox(pt, g, ppu, false, true); break;
        case Shape::Button: drawButtonBox(pt, g, e.colour, ppu); break;
        case Shape::FuelBar:
            pt.fillGradient([&](V p) { return g.sd(p); }, lin(kWhite), lin(RGB{0.8f, 0.8f, 0.8f}), g.y0, g.y1);
            // A highlight over the upper corner zone, inset by 2 * ppu; its radius shrinks with it
            // but not below 1.
            pt.fillGradient([&](V p) { return BoxGeom{g.x0 + 2 * ppu, g.y0 + 2 * ppu, g.x1 - 2 * ppu, g.y0 + r, std::max(1.0f, r - 2 * ppu)}.sd(p); },
                            {1, 1, 1, 0.55f}, {1, 1, 1, 0.1f}, g.y0, g.y0 + r);
            break;
        case Shape::FuelBarBg:
            pt.fill([&](V p) { return g.sd(p); }, lin(RGB{0.05f, 0.06f, 0.09f}, 0.7f));
            // The line lies inside the box and fades from dark at the top to light at the bottom,
            // which makes the bar's track look sunken.
            pt.fillGradient([&](V p) { return std::fabs(g.sd(p) + 1.2f * ppu) - 1.2f * ppu; }, {0, 0, 0, 0.5f}, {1, 1, 1, 0.25f}, g.y0, g.y1);
            break;
        default: break;
        }
        out = pt.finish();
        // The slices include the padding, so whoever places the image has to count the pad within
        // them and not add it on top.
        out.sliceLeft = out.sliceRight = out.sliceTop = out.sliceBottom = border;
        out.padLeft = out.padRight = out.padTop = out.padBottom = pad;
        return out;
    }
    case ArtKind::Picture: {
        // The image is larger than the element by this much on each side: a 100 pixel icon with a
        // pad of 6 at ppu 2 becomes 124 pixels wide. The pad fields of the result tell the caller
        // where the element begins.
        int pad = static_cast<int>(std::ceil(in.shadowPad * ppu));
        const int w = width + 2 * pad, h = height + 2 * pad;
        // Every pixel is worked out on its own, so a large picture is drawn in bands on the cores at
        // once (the logo on the splash's first frame is most of that frame): the same bytes.
        const int wanted = std::clamp(bands > 0 ? bands : static_cast<int>(static_cast<int64_t>(w) * h / kPixelsPerBand), 1, h);
        // Rounded up so that the bands together cover every row. A 512 x 512 image has 262144
        // pixels and asks for 32 bands of 16 rows; a small icon is clamped to one band.
        const int rowsPerBand = (h + wanted - 1) / wanted;
        // Rounding up can leave fewer bands than were wanted. Ten rows in 6 bands gives 2 rows
        // each, so 5 bands are enough; a sixth would start past the end of the image.
        bands = (h + rowsPerBand - 1) / rowsPerBand;
        out.width = w;
        out.height = h;
        // Sized before the bands start. Each one then writes its own range of rows, so no lock is
        // needed, and the buffer must not be resized while they run.
        out.rgba.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
        parallelFor(bands, [&](int band) {
            // Each band has its own Painter but is told the full image size and its first row, so
            // shapes keep the same coordinates in all bands and join without a seam.
            Painter pt(w, h, band * rowsPerBand, rowsPerBand);
            drawPicture(pt, e, static_cast<float>(pad), static_cast<float>(pad), static_cast<float>(width),
                        static_cast<float>(height), ppu);
            ArtImage part = pt.finish();
            // The copy counts on the last band's image holding only the rows that remain, since h
            // need not be a multiple of rowsPerBand. The band index is widened first so that the
            // offset is worked out in the larger type.
            std::copy(part.rgba.begin(), part.rgba.end(),
                      out.rgba.begin() + static_cast<std::ptrdiff_t>(band) * rowsPerBand * w * 4);
        });
        out.padLeft = out.padRight = out.padTop = out.padBottom = pad;
        return out;
    }
    }
    // Reached only when the entry's kind matches none of the cases above; the result is then a
    // default-constructed image.
    return out;
}

} // namespace kb
