#pragma once
// The state of an engine's on-screen controls between frames: which finger (or the mouse) holds
// which widget, the wheel's turn, the stick's offset. The platform offers it new presses
// (widgetAt) and, once a frame, every press it holds (update); the renderer draws it. Headless
// and deterministic, so tests drive it with made-up presses. One per engine.
#include "TouchControls.h"
#include "UiLayout.h"
#include "UiPainter.h"

#include <map>
#include <set>
#include <vector>

namespace kb {

struct HeldPointer {
    int64_t id = 0; // the mouse, or a finger
    Vec2 px{};      // where it is now, window pixels, origin bottom-left
};

class TouchControlsModel {
public:
    enum Widget { None = -1, LeftButton, RightButton, BrakePedal, GasPedal, Wheel, Stick };

    static TouchControlsModel& of(Engine& engine);
    explicit TouchControlsModel(Engine& engine) : m_engine(engine) {}

    // The shown controls this frame (first active, enabled TouchControls laid out), or null.
    static const UiElement* shown(const UiLayout& layout, const TouchControls** controls = nullptr);
    // The widget a press at `px` would take, or None.
    Widget widgetAt(const UiLayout& layout, Vec2 px) const;
    // Every pointer held on the controls now (ids seen for the first time grab the widget under
    // them); publishes the output. `dt` in seconds, for the wheel's return to centre.
    void update(const UiLayout& layout, const std::vector<HeldPointer>& held, float dt);
    const TouchControlsOutput& output() const { return m_out; }
    bool holds(int64_t pointerId) const { return m_grabs.count(pointerId) > 0; }
    void draw(UiPainter& painter, const UiLayout& layout) const;
    void reset();

    struct Geometry {
        Vec2 left, right;       // button centres
        float buttonRadius;
        Rect brake, gas;        // pedals
        Vec2 wheel;
        float wheelRadius;
        Vec2 stick;
        float stickRadius, knobRadius;
    };
    // Where the widgets are for controls laid out over `e` (pixels).
    static Geometry geometry(const UiElement& e);

private:
    struct Grab {
        Widget widget;
        float lastAngle; // wheel: the pointer's angle last frame, degrees
    };
    Engine& m_engine;
    std::map<int64_t, Grab> m_grabs;
    std::set<int64_t> m_passedOver; // held, but went down off the widgets: never grab
    TouchControlsOutput m_out;
    TouchLayout m_layout = TouchLayout::Buttons;
};

} // namespace kb
