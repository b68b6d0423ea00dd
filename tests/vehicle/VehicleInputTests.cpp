// Devices and schemes into one DriveCommand, and the phone input type as every later read sees it.
#include "CarFixture.h"

using namespace kb;
using namespace kb::test;
using namespace kb::vehicle;

namespace {

struct InputRow {
    const char* what;
    ControlScheme scheme;
    std::function<void(InputState&, OnScreenControls&)> set;
    DriveCommand expected;
};

class VehicleInputTable : public ::testing::TestWithParam<InputRow> {};

TEST_P(VehicleInputTable, TurnsDevicesIntoOneCommand) {
    const InputRow& r = GetParam();
    InputState in;
    OnScreenControls screen;
    r.set(in, screen);
    const DriveCommand c = VehicleInput::read(r.scheme, in, screen);
    EXPECT_NEAR(c.throttle, r.expected.throttle, 1e-5f) << r.what;
    EXPECT_NEAR(c.steer, r.expected.steer, 1e-5f) << r.what;
    EXPECT_NEAR(c.brake, r.expected.brake, 1e-5f) << r.what;
}

const float kHalfTilt = std::sin(VehicleInput::kFullTiltDeg * kDegToRad) * 0.5f;
// The stick's travel outside the dead zone, rescaled: 0.575 of full travel reads as 0.5.
const float kHalfStick = VehicleInput::kDeadZone + 0.5f * (1 - VehicleInput::kDeadZone);

INSTANTIATE_TEST_SUITE_P(
    Schemes, VehicleInputTable,
    ::testing::Values(
        // Nothing pressed: nothing.
        InputRow{"idle", ControlScheme::TouchScreen, [](InputState&, OnScreenControls&) {}, {0, 0, 0}},
        // Keyboard drives every scheme: arrows and WASD, space brakes.
        InputRow{"arrows", ControlScheme::Gyro, [](InputState& i, OnScreenControls&) { i.keysDown = {"up", "left"}; }, {1, -1, 0}},
        InputRow{"wasd", ControlScheme::Joystick, [](InputState& i, OnScreenControls&) { i.keysDown = {"s", "d", "space"}; }, {-1, 1, 1}},
        // Gamepad drives every scheme; the stick has a dead zone.
        InputRow{"gamepad", ControlScheme::SteeringWheel,
                 [](InputState& i, OnScreenControls&) {
                     i.gamepadConnected = true;
                     i.gamepadLeft = {kHalfStick, 0};
                     i.gamepadThrottle = 0.75f;
                     i.gamepadBrake = 0.25f;
                 },
                 {0.5f, 0.5f, 0}},
        InputRow{"gamepad dead zone", ControlScheme::TouchScreen,
                 [](InputState& i, OnScreenControls&) {
                     i.gamepadConnected = true;
                     i.gamepadLeft = {0.1f, 0};
                 },
                 {0, 0, 0}},
        // Touch buttons: steering buttons and the pedals; brake means backwards.
        InputRow{"touch right+gas", ControlScheme::TouchScreen,
                 [](InputState&, OnScreenControls& s) { s.right = s.accelerate = true; }, {1, 1, 0}},
        InputRow{"touch left+brake", ControlScheme::TouchScreen,
                 [](InputState&, OnScreenControls& s) { s.left = s.brake = true; }, {-1, -1, 0}},
        // Keyboard and a widget together are clamped, not doubled.
        InputRow{"touch and keys", ControlScheme::TouchScreen,
                 [](InputState& i, OnScreenControls& s) { s.right = true; i.keysDown = {"right"}; }, {0, 1, 0}},
        // Another scheme's widgets count for nothing.
        InputRow{"touch ignores the joystick", ControlScheme::TouchScreen,
                 [](InputState&, OnScreenControls& s) { s.joystick = {1, 1}; s.wheelAngle = 90; }, {0, 0, 0}},
        InputRow{"joystick ignores buttons", ControlScheme::Joystick,
                 [](InputState&, OnScreenControls& s) { s.left = s.accelerate = true; }, {0, 0, 0}},
        // Gyro: tilt steers (right edge down = right), the pedals drive.
        InputRow{"gyro half tilt", ControlScheme::Gyro,
                 [](InputState& i, OnScreenControls& s) { i.tilt = Vec3{kHalfTilt * 9.81f, -std::sqrt(1 - kHalfTilt * kHalfTilt) * 9.81f, 0}; s.accelerate = true; },
                 {1, 0.5f, 0}},
        InputRow{"gyro full tilt left", ControlScheme::Gyro,
                 [](InputState& i, OnScreenControls&) { i.tilt = Vec3{-0.9f, -0.4f, 0}; }, {0, -1, 0}},
        InputRow{"gyro ignores tilt in touch", ControlScheme::TouchScreen,
                 [](InputState& i, OnScreenControls&) { i.tilt = Vec3{-0.9f, -0.4f, 0}; }, {0, 0, 0}},
        // Gyro with no sensor: the mouse's x across the screen while dragging...
        InputRow{"gyro mouse", ControlScheme::Gyro,
                 [](InputState& i, OnScreenControls&) {
                     i.mouse = {640 + 640 * kHalfStick, 300};
                     i.mouseDown = true;
                 },
                 {0, 0.5f, 0}},
        // ... but a mouse resting at the screen's edge (or where it starts, 0,0) does not steer.
        InputRow{"gyro resting mouse", ControlScheme::Gyro,
                 [](InputState& i, OnScreenControls&) { i.mouse = {0, 0}; }, {0, 0, 0}},
        // ... or the gamepad stick when there is one (counted once).
        InputRow{"gyro stick", ControlScheme::Gyro,
                 [](InputState& i, OnScreenControls&) {
                     i.gamepadConnected = true;
                     i.gamepadLeft = {-kHalfStick, 0};
                     i.mouse = {1280, 0};
                     i.mouseDown = true;
                 },
                 {0, -0.5f, 0}},
        // Steering wheel: its angle over the lock; pedals drive.
        InputRow{"wheel", ControlScheme::SteeringWheel,
                 [](InputState&, OnScreenControls& s) { s.wheelAngle = -90; s.brake = true; }, {-1, -0.5f, 0}},
        InputRow{"wheel past lock", ControlScheme::SteeringWheel,
                 [](InputState&, OnScreenControls& s) { s.wheelAngle = 400; }, {0, 1, 0}},
        // Joystick: x steers, y drives.
        InputRow{"joystick", ControlScheme::Joystick,
                 [](InputState&, OnScreenControls& s) { s.joystick = {kHalfStick, -1}; }, {-1, 0.5f, 0}},
        // A script's or the autopilot's command wins over every device, clamped.
        InputRow{"override", ControlScheme::TouchScreen,
                 [](InputState& i, OnScreenControls& s) {
                     s.left = s.accelerate = true;
                     i.keysDown = {"up", "left"};
                     i.driveOverride = DriveCommand{-0.25f, 3, 0.5f};
                 },
                 {-0.25f, 1, 0.5f}}),
    [](const auto& row) {
        std::string n = row.param.what;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

class SchemeSettingTest : public CarFixture {};

TEST_F(SchemeSettingTest, SettingTheInputTypeIsSeenByEveryLaterRead) {
    OnScreenControls& s = onScreenControls(eng());
    s.joystick = {1, 0};
    s.wheelAngle = -OnScreenControls::kWheelLockDeg;
    input(eng()).tilt = Vec3{-9.81f, 0, 0};
    struct Step {
        ControlScheme set;
        float steer; // what every read afterwards gives
    };
    for (const Step& st : {Step{ControlScheme::Joystick, 1}, Step{ControlScheme::Gyro, -1},
                           Step{ControlScheme::TouchScreen, 0}, Step{ControlScheme::SteeringWheel, -1}}) {
        VehicleSettings::of(eng()).setMobileInputType(st.set);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(VehicleSettings::of(eng()).mobileInputType(), st.set);
            EXPECT_EQ(VehicleInput::read(eng()).steer, st.steer) << controlSchemeName(st.set);
        }
    }
    VehicleSettings::of(eng()).reset();
    EXPECT_EQ(VehicleSettings::of(eng()).mobileInputType(), VehicleSettings::of(eng()).configuredDefault());
}

TEST_F(SchemeSettingTest, ACarInTheSceneDrivesByTheSchemeChosenBeforeAndAfterItsSceneLoaded) {
    road();
    CarController* cc = parkedCar(0);
    OnScreenControls& s = onScreenControls(eng());
    s.joystick = {0, 1}; // full forward on the joystick widget
    VehicleSettings::of(eng()).setMobileInputType(ControlScheme::TouchScreen);
    eng().stepSeconds(1);
    EXPECT_LT(std::fabs(cc->speed()), 0.05f) << "the joystick is not this scheme's widget";
    VehicleSettings::of(eng()).setMobileInputType(ControlScheme::Joystick);
    eng().stepSeconds(1);
    EXPECT_GT(cc->speed(), 1.5f);
    EXPECT_EQ(cc->command().throttle, 1);
    // A new scene's car reads the same setting.
    writeScene("Next", R"({"objects": []})");
    ASSERT_TRUE(eng().loadSceneNow("Next"));
    road();
    CarController* next = parkedCar(1);
    eng().stepSeconds(1);
    EXPECT_GT(next->speed(), 1.5f);
}

} // namespace
