// The on-screen driving controls as drawn and pressed in a window: each layout shows its
// widgets, and a finger on a pedal or the mouse on the wheel reaches the controls' output while
// presses elsewhere still go to the UI.
#include "GlTestFixture.h"

#include "engine/render/TouchControls.h"
#include "engine/render/TouchControlsModel.h"

#include <SDL.h>

namespace kb::test {
namespace {

// Drives the on-screen controls with synthetic SDL events and checks both their pixels and the
// output they report. SetUp opens the scene and then installs a sink that copies each reported
// output into the fixture, where the tests read it after running a frame. Widget positions come
// from a layout built separately at 1280 x 720, so the window must keep that size. Positions have
// their origin at the bottom left, while SDL events and image rows count from the top, so the
// helpers flip y.
class RenderControls : public GlSceneTest {
protected:
    void SetUp() override {
        open("RenderTestControls");
        TouchControls::setOutputSink(eng(), [this](const TouchControlsOutput& o) { out = o; });
    }
    void setLayout(int l) { find("Controls")->get<TouchControls>()->layout = l; }
    TouchControlsModel::Geometry geometry() {
        UiLayout layout;
        layout.build(*engine, 1280, 720);
        return TouchControlsModel::geometry(*TouchControlsModel::shown(layout));
    }
    void finger(Uint32 type, int64_t id, Vec2 px) {
        SDL_Event e{};
        e.type = type;
        // SDL reports touches as fractions of the window, so pixels are divided by its size: y =
        // 645 from the bottom becomes 1 - 645/720, about 0.104, which is 75 pixels from the top.
        e.tfinger.fingerId = id;
        e.tfinger.x = px.x / 1280.0f;
        e.tfinger.y = 1.0f - px.y / 720.0f;
        SDL_PushEvent(&e);
    }
    // How much of a widget's square differs from the same square with no controls at all.
    double drawnAt(const RgbaImage& with, const RgbaImage& without, Vec2 centre, float r) {
        long diff = 0, n = 0;
        // Rows run downwards, hence 720 - centre.y: a centre at y = 100 with r = 40 covers rows
        // 580 to 659.
        for (int y = static_cast<int>(720 - centre.y - r); y < static_cast<int>(720 - centre.y + r); ++y)
            for (int x = static_cast<int>(centre.x - r); x < static_cast<int>(centre.x + r); ++x) {
                if (x < 0 || y < 0 || x >= 1280 || y >= 720) continue;
                const uint8_t *a = with.at(x, y), *b = without.at(x, y);
                ++n;
                // The three channel differences are added up and must exceed 40, so slight shading
                // differences do not count as drawn.
                if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 40) ++diff;
            }
        // A square wholly outside the window has no pixels and counts as undrawn instead of
        // dividing by zero.
        return n ? static_cast<double>(diff) / static_cast<double>(n) : 0;
    }
    TouchControlsOutput out;
};

TEST_F(RenderControls, EachLayoutDrawsItsWidgets) {
    find("Controls")->setActive(false);
    RgbaImage none = frame();
    find("Controls")->setActive(true);
    // Taken once, after the controls are active again; the same positions then serve all four
    // layouts.
    auto g = geometry();
    Vec2 gas{g.gas.x + g.gas.w / 2, g.gas.y + g.gas.h / 2};
    const char* files[4] = {"controls_buttons.png", "controls_tilt.png", "controls_wheel.png", "controls_joystick.png"};
    for (int l = 0; l < 4; ++l) {
        setLayout(l);
        RgbaImage img = frame();
        save(img, files[l]);
        double pedals = drawnAt(img, none, gas, 40);
        if (l == 3) {
            EXPECT_LT(pedals, 0.05) << "no pedals with the stick";
            // A square reaching 0.6 of the radius has its corners at about 0.85 of it, so the
            // whole sample stays inside the round knob.
            EXPECT_GT(drawnAt(img, none, g.stick, g.knobRadius * 0.6f), 0.5);
        } else {
            EXPECT_GT(pedals, 0.4) << "pedals in layout " << l;
        }
        if (l == 0) {
            EXPECT_GT(drawnAt(img, none, g.left, g.buttonRadius * 0.6f), 0.5);
        }
        if (l == 2) {
            EXPECT_GT(drawnAt(img, none, {g.wheel.x, g.wheel.y + g.wheelRadius * 0.85f}, 10), 0.5) << "the wheel's rim";
        }
    }
}

TEST_F(RenderControls, FingersOnTheWidgetsDriveAndTheUiStillTakesItsPresses) {
    frame();
    auto g = geometry();
    Vec2 gas{g.gas.x + g.gas.w / 2, g.gas.y + g.gas.h / 2};
    finger(SDL_FINGERDOWN, 1, gas);
    // The two presses need different ids: each finger is followed by its own, and lifting finger 2
    // must leave finger 1 on the gas.
    finger(SDL_FINGERDOWN, 2, g.right);
    frame(1);
    EXPECT_TRUE(out.accelerate);
    EXPECT_TRUE(out.right);
    RgbaImage held = frame(1);
    save(held, "controls_held.png");
    finger(SDL_FINGERUP, 2, g.right);
    frame(1);
    EXPECT_FALSE(out.right);
    EXPECT_TRUE(out.accelerate) << "the other finger still holds the gas";
    // The pause button is the UI's, even while a finger drives.
    finger(SDL_FINGERDOWN, 3, {1280 - 75, 720 - 75});
    frame(1);
    EXPECT_EQ(uiPointer(eng()).pressed.get(), find("Pause"));
    finger(SDL_FINGERUP, 3, {1280 - 75, 720 - 75});
    finger(SDL_FINGERUP, 1, gas);
    frame(1);
    EXPECT_EQ(out, TouchControlsOutput{});
}

TEST_F(RenderControls, TheMouseTurnsTheWheel) {
    setLayout(2);
    frame();
    auto g = geometry();
    auto mouse = [&](Uint32 type, Vec2 px) {
        SDL_Event e{};
        e.type = type;
        int x = static_cast<int>(px.x), y = static_cast<int>(720 - px.y);
        // The motion and button records share storage in SDL_Event, so only the one that matches
        // the type is filled.
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.x = x;
            e.button.y = y;
            e.button.button = SDL_BUTTON_LEFT;
        }
        SDL_PushEvent(&e);
    };
    mouse(SDL_MOUSEBUTTONDOWN, {g.wheel.x, g.wheel.y + g.wheelRadius * 0.7f});
    frame(1);
    // From straight above the centre to straight right of it is a quarter turn clockwise, hence
    // +90. The tolerance of 1 allows for positions cut to whole pixels.
    mouse(SDL_MOUSEMOTION, {g.wheel.x + g.wheelRadius * 0.7f, g.wheel.y});
    frame(1);
    EXPECT_NEAR(out.wheelAngle, 90, 1);
    RgbaImage turned = frame(1);
    save(turned, "controls_wheel_turned.png");
    mouse(SDL_MOUSEBUTTONUP, {g.wheel.x + g.wheelRadius * 0.7f, g.wheel.y});
    frame(30);
    EXPECT_EQ(out.wheelAngle, 0) << "back to centre when let go";
}

} // namespace
} // namespace kb::test
