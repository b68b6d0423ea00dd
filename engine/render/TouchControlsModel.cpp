/*
 * Turns held pointers into driving output and draws the matching widgets. Once a frame update()
 * finds the shown controls, forgets lifted pointers, lets new ones grab a widget through
 * widgetAt(), then rebuilds the output from the grabs and publishes it. Hit testing, updating and
 * drawing take positions from geometry(), so a widget reacts where it is drawn. draw() reads the
 * stored output, so it shows the state left by the latest update().
 */
#include "TouchControlsModel.h"

#include "engine/core/Engine.h"

#include <algorithm>
#include <cmath>

namespace kb {

namespace {
constexpr float kRadToDeg = 180.0f / 3.14159265f;
float dist(Vec2 a, Vec2 b) { return std::hypot(a.x - b.x, a.y - b.y); }
bool inRect(const Rect& r, Vec2 p, float grow) {
    return p.x >= r.x - grow && p.x <= r.x + r.w + grow && p.y >= r.y - grow && p.y <= r.y + r.h + grow;
}
bool usesPedals(TouchLayout l) { return l != TouchLayout::Joystick; }
} // namespace

TouchControlsModel& TouchControlsModel::of(Engine& engine) { return engine.context<TouchControlsModel>(); }

const UiElement* TouchControlsModel::shown(const UiLayout& layout, const TouchControls** controls) {
    for (const UiElement& e : layout.elements()) {
        auto* c = e.object->get<TouchControls>();
        if (c && c->enabled()) {
            if (controls) *controls = c;
            return &e;
        }
    }
    return nullptr;
}

TouchControlsModel::Geometry TouchControlsModel::geometry(const UiElement& e) {
    const float s = e.scale;
    const Rect& r = e.rect;
    // Offsets are reference units from the rect's bottom-left corner, y up: at scale 2 the left
    // button's centre lies 250 pixels right of and above it.
    auto at = [&](float x, float y) { return Vec2{r.x + x * s, r.y + y * s}; };
    // Here x is the distance from the rect's right edge to the widget's left edge, so it must
    // exceed w. Gas (200, width 140) ends 60 units short of the edge.
    auto fromRight = [&](float x, float y, float w, float h) { return Rect{r.x + r.w - x * s, r.y + y * s, w * s, h * s}; };
    Geometry g;
    g.left = at(125, 125);
    g.right = at(305, 125);
    g.buttonRadius = 78 * s;
    g.brake = fromRight(360, 40, 125, 175);
    g.gas = fromRight(200, 40, 140, 225);
    g.wheel = at(215, 215);
    g.wheelRadius = 170 * s;
    g.stick = at(205, 205);
    g.stickRadius = 135 * s;
    g.knobRadius = 60 * s;
    return g;
}

TouchControlsModel::Widget TouchControlsModel::widgetAt(const UiLayout& layout, Vec2 p) const {
    const TouchControls* c = nullptr;
    const UiElement* e = shown(layout, &c);
    if (!e || !e->rect.contains(p)) return None;
    Geometry g = geometry(*e);
    TouchLayout l = c->currentLayout();
    // The margin forgives near misses without making targets overlap: the pedals are 35 units
    // apart, more than twice 12, and the grown button circles (78 + 12 = 90) just touch, their
    // centres being 180 apart.
    const float grow = 12 * e->scale;
    if (usesPedals(l)) {
        if (inRect(g.gas, p, grow)) return GasPedal;
        if (inRect(g.brake, p, grow)) return BrakePedal;
    }
    switch (l) {
    case TouchLayout::Buttons:
        if (dist(p, g.left) <= g.buttonRadius + grow) return LeftButton;
        if (dist(p, g.right) <= g.buttonRadius + grow) return RightButton;
        break;
    case TouchLayout::Wheel:
        if (dist(p, g.wheel) <= g.wheelRadius + grow) return Wheel;
        break;
    case TouchLayout::Joystick:
        if (dist(p, g.stick) <= g.stickRadius + grow) return Stick;
        break;
    case TouchLayout::Tilt: break;
    }
    return None;
}

void TouchControlsModel::update(const UiLayout& layout, const std::vector<HeldPointer>& held, float dt) {
    const TouchControls* c = nullptr;
    const UiElement* e = shown(layout, &c);
    TouchControlsOutput out;
    if (!e) {
        // Hidden controls let go of everything: a paused game must not keep its pedal down.
        m_grabs.clear();
        m_passedOver.clear();
        m_out = {};
        TouchControls::publish(m_engine, m_out);
        return;
    }
    TouchLayout l = c->currentLayout();
    // Grabs name widgets of the old layout, so they are dropped. Clearing m_passedOver too means a
    // finger still down is judged afresh below and may take a widget of the new layout in this
    // same frame.
    if (l != m_layout) {
        m_grabs.clear();
        m_passedOver.clear();
        m_out = {};
        m_layout = l;
    }
    Geometry g = geometry(*e);
    // Forget pointers that were lifted; take new ones.
    auto isHeld = [&](int64_t id) { return std::any_of(held.begin(), held.end(), [&](const HeldPointer& h) { return h.id == id; }); };
    for (auto it = m_grabs.begin(); it != m_grabs.end();) it = isHeld(it->first) ? std::next(it) : m_grabs.erase(it);
    for (auto it = m_passedOver.begin(); it != m_passedOver.end();) it = isHeld(*it) ? std::next(it) : m_passedOver.erase(it);
    for (const HeldPointer& h : held) {
        // Each press is judged once, when first seen. A finger that went down beside the widgets
        // and slides onto one later does not press it.
        if (m_grabs.count(h.id) || m_passedOver.count(h.id)) continue;
        Widget w = widgetAt(layout, h.px);
        if (w == None) {
            m_passedOver.insert(h.id);
            continue;
        }
        // Storing the starting angle makes the first turn zero, so the wheel does not jump to the
        // finger. Only the Wheel case reads it.
        m_grabs[h.id] = {w, std::atan2(h.px.y - g.wheel.y, h.px.x - g.wheel.x) * kRadToDeg};
    }
    // The wheel's angle carries over from the last frame; the other outputs start released and are
    // set again by the pointers still held.
    float wheel = m_out.wheelAngle;
    bool wheelHeld = false;
    for (const HeldPointer& h : held) {
        auto it = m_grabs.find(h.id);
        if (it == m_grabs.end()) continue;
        Grab& gr = it->second;
        switch (gr.widget) {
        // Widened to 97.5 units, the two circles overlap between the buttons; left is tested first
        // and wins there. Off both, the finger presses nothing but keeps its grab.
        case LeftButton:
        case RightButton:
            // A finger may slide from one button to the other; it presses the one it is on.
            if (dist(h.px, g.left) <= g.buttonRadius * 1.25f) out.left = true;
            else if (dist(h.px, g.right) <= g.buttonRadius * 1.25f) out.right = true;
            break;
        case BrakePedal:
        case GasPedal:
            // With 30 units of slack the pedals' areas overlap in the gap, where gas wins. One
            // finger presses one pedal; two fingers can press both.
            if (inRect(g.gas, h.px, 30 * e->scale)) out.accelerate = true;
            else if (inRect(g.brake, h.px, 30 * e->scale)) out.brake = true;
            break;
        case Wheel: {
            float a = std::atan2(h.px.y - g.wheel.y, h.px.x - g.wheel.x) * kRadToDeg;
            // The angle jumps at 180 degrees, so the difference is wrapped to the short way round:
            // from 179 to -179 gives -358, which becomes 2.
            float d = a - gr.lastAngle;
            while (d > 180) d -= 360;
            while (d < -180) d += 360;
            // Stored even when the clamp below stops the wheel, so turning back from the lock
            // takes effect at once.
            gr.lastAngle = a;
            // Screen angles grow anticlockwise; the wheel's angle grows clockwise.
            wheel = std::clamp(wheel - d, -TouchControls::kWheelLockDeg, TouchControls::kWheelLockDeg);
            wheelHeld = true;
            break;
        }
        case Stick: {
            Vec2 v{(h.px.x - g.stick.x) / g.stickRadius, (h.px.y - g.stick.y) / g.stickRadius};
            float len = std::hypot(v.x, v.y);
            // Past the rim the stick keeps its direction at full length: (1.2, 1.6) has length 2
            // and becomes (0.6, 0.8).
            if (len > 1) v = v * (1.0f / len);
            out.joystick = v;
            break;
        }
        case None: break;
        }
    }
    if (!wheelHeld) {
        // A let-go wheel turns back to centre, as a real one does.
        float back = 540.0f * std::max(dt, 0.0f);
        // At 540 degrees a second, a dt of 0.1 takes off 54 degrees. The max and min stop the
        // wheel at zero instead of letting it swing past.
        wheel = wheel > 0 ? std::max(0.0f, wheel - back) : std::min(0.0f, wheel + back);
    }
    out.wheelAngle = l == TouchLayout::Wheel ? wheel : 0.0f;
    m_out = out;
    TouchControls::publish(m_engine, m_out);
}

// Publishes nothing itself; the sink hears of the release at the next update(), where pointers
// still held count as new presses.
void TouchControlsModel::reset() {
    m_grabs.clear();
    m_passedOver.clear();
    m_out = {};
}

void TouchControlsModel::draw(UiPainter& p, const UiLayout& layout) const {
    const TouchControls* c = nullptr;
    const UiElement* e = shown(layout, &c);
    if (!e) return;
    Geometry g = geometry(*e);
    TouchLayout l = c->currentLayout();
    const float a = std::clamp(c->opacity, 0.0f, 1.0f), s = e->scale;
    auto square = [](Vec2 centre, float r) { return Rect{centre.x - r, centre.y - r, 2 * r, 2 * r}; };
    // A pressed widget shrinks to 93% about its centre: a 100 pixel side becomes 93, inset 3.5 at
    // each end.
    auto sunk = [](Rect r, bool down) {
        if (!down) return r;
        const float k = 0.93f;
        return Rect{r.x + r.w * (1 - k) * 0.5f, r.y + r.h * (1 - k) * 0.5f, r.w * k, r.h * k};
    };
    auto look = [&](bool down) { return down ? Color{0.78f, 0.8f, 0.85f, a} : Color{1, 1, 1, a}; };
    if (usesPedals(l)) {
        p.sprite("pedal_brake", sunk(g.brake, m_out.brake), look(m_out.brake), s);
        p.sprite("pedal_gas", sunk(g.gas, m_out.accelerate), look(m_out.accelerate), s);
    }
    switch (l) {
    case TouchLayout::Buttons:
        p.sprite("touch_left", sunk(square(g.left, g.buttonRadius), m_out.left), look(m_out.left), s);
        p.sprite("touch_right", sunk(square(g.right, g.buttonRadius), m_out.right), look(m_out.right), s);
        break;
    case TouchLayout::Tilt: {
        // 90 units right of the left button's centre is midway between the two buttons (125 and
        // 305 give 215).
        Rect icon = square({g.left.x + 90 * s, g.left.y}, 62 * s);
        p.sprite("button_round_blue", icon, {1, 1, 1, a * 0.9f}, s);
        p.sprite("icon_tilt", Rect{icon.x + icon.w * 0.18f, icon.y + icon.h * 0.18f, icon.w * 0.64f, icon.h * 0.64f}, {1, 1, 1, a}, s);
        p.text("TILT TO STEER", Rect{icon.x - 80 * s, icon.y - 42 * s, icon.w + 160 * s, 36 * s}, 22 * s, {1, 1, 1, a}, TextAlign::Center, true);
        break;
    }
    case TouchLayout::Wheel:
        p.sprite("steering_wheel", square(g.wheel, g.wheelRadius), {1, 1, 1, a}, s, 1, m_out.wheelAngle);
        break;
    case TouchLayout::Joystick: {
        p.sprite("joystick_base", square(g.stick, g.stickRadius), {1, 1, 1, a}, s);
        // At full deflection the knob's centre moves 135 - 30 = 105 units, so its edge reaches 30
        // units beyond the base.
        Vec2 k{g.stick.x + m_out.joystick.x * (g.stickRadius - g.knobRadius * 0.5f),
               g.stick.y + m_out.joystick.y * (g.stickRadius - g.knobRadius * 0.5f)};
        p.sprite("joystick_knob", square(k, g.knobRadius), {1, 1, 1, a}, s);
        break;
    }
    }
}

} // namespace kb
