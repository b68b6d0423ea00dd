// The bridge from the on-screen controls to the vehicle package: the layout follows the player's
// scheme and the widgets' state lands in the package's OnScreenControls.
#include "engine/render/RenderScene.h"
#include "engine/render/TouchControls.h"
#include "bridges/VehicleBridge.h"
#include "tests/support/SceneFixture.h"
#include "vehicle/ControlScheme.h"
#include "vehicle/OnScreenControls.h"

#include <gtest/gtest.h>

namespace kb {
namespace {

// The render types are registered before the base fixture sets up, and the bridge goes in last, on
// the engine that eng() then returns.
class VehicleBridge : public test::SceneFixture {
protected:
    void SetUp() override {
        registerRenderTypes();
        test::SceneFixture::SetUp();
        installVehicleBridge(eng());
    }
};

// Both enums are compared as plain ints, so the layout and the scheme must keep the same numeric
// values for these four. The loop switches the scheme on one live TouchControls, so the layout has
// to follow a change made after the component was added.
TEST_F(VehicleBridge, TheControlsFollowTheSchemeAndReportToThePackage) {
    auto* tc = eng().createObject("Controls")->add<TouchControls>();
    for (auto scheme : {vehicle::ControlScheme::TouchScreen, vehicle::ControlScheme::Gyro, vehicle::ControlScheme::SteeringWheel,
                        vehicle::ControlScheme::Joystick}) {
        vehicle::VehicleSettings::of(eng()).setMobileInputType(scheme);
        EXPECT_EQ(static_cast<int>(tc->currentLayout()), static_cast<int>(scheme));
    }
    // left and accelerate are left at their defaults, so the two false checks below catch sides or
    // pedals that get crossed.
    TouchControlsOutput out;
    out.right = true;
    out.brake = true;
    out.wheelAngle = -45;
    out.joystick = {0.25f, -0.5f};
    TouchControls::publish(eng(), out);
    const vehicle::OnScreenControls& s = vehicle::onScreenControls(eng());
    EXPECT_TRUE(s.right);
    EXPECT_FALSE(s.left);
    EXPECT_TRUE(s.brake);
    EXPECT_FALSE(s.accelerate);
    EXPECT_EQ(s.wheelAngle, -45);
    EXPECT_EQ(s.joystick, (Vec2{0.25f, -0.5f}));
    EXPECT_EQ(TouchControls::kWheelLockDeg, vehicle::OnScreenControls::kWheelLockDeg) << "the same full lock";
    // s is a reference taken before this second publish, so the check below sees the reset only if
    // the bridge writes into that same object.
    TouchControls::publish(eng(), {});
    EXPECT_FALSE(s.right);
}

TEST_F(VehicleBridge, ACarWithoutARunningControllerKeepsItsWheelsWhereTheyAre) {
    GameObject* car = eng().createObject("Car");
    car->add<MeshRenderer>()->mesh = "car0";
    RenderFrame f;
    collectRenderFrame(eng(), f);
    // Wheel instances are summed over the batches, so the count of four does not depend on how
    // they are grouped.
    size_t wheels = 0;
    for (auto& b : f.batches)
        if (b.mesh == MeshLibrary::find("wheel")) wheels += b.instances.size();
    EXPECT_EQ(wheels, 4u);
}

} // namespace
} // namespace kb
