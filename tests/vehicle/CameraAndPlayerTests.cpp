// The chase camera's views and following, and which car is the active player vehicle.
#include "CarFixture.h"

using namespace kb;
using namespace kb::test;
using namespace kb::vehicle;

namespace {

class ChaseCameraTest : public CarFixture {
protected:
    // A null target is allowed: the camera then falls back to the active player vehicle.
    ChaseCamera* camera(GameObject* target) {
        GameObject* g = eng().createObject("Camera");
        auto* cam = g->add<ChaseCamera>();
        cam->target = target;
        return cam;
    }
    GameObject* marker(Vec3 pos, float yaw) {
        GameObject* g = eng().createObject("Target");
        g->transform().setPosition(pos);
        g->transform().setRotation(Quat::euler(0, yaw, 0));
        return g;
    }
};

// The four views of the in-level camera button, and where each puts the camera for a target at
// (10, 0, 20) facing +x.
struct View {
    float distance, height, pitch;
    Vec3 position;
    Vec3 look; // the camera's forward
};

class ChaseCameraViews : public ChaseCameraTest, public ::testing::WithParamInterface<View> {};

// For {10, 2, 5} the camera sits 10 behind the target along its heading, x = 10 - 10 = 0, and 2
// above it, looking 5 degrees below the horizontal. With distance 0 and pitch 90 it hangs straight
// over the target and looks down.
TEST_P(ChaseCameraViews, SetViewPlacesTheCameraBehindAboveAndPitched) {
    const View& v = GetParam();
    ChaseCamera* cam = camera(marker({10, 0, 20}, 90));
    eng().step();
    cam->setView(v.distance, v.height, v.pitch);
    EXPECT_EQ(cam->distance, v.distance);
    EXPECT_EQ(cam->height, v.height);
    EXPECT_EQ(cam->pitchAngle, v.pitch);
    // The step above has already placed the camera with its earlier settings. Snapping lets the
    // single step below reach the new view in full, which the 1e-4 tolerance relies on.
    cam->snap();
    eng().step();
    const CameraPose pose = cam->cameraPose();
    EXPECT_NEAR((pose.position - v.position).length(), 0, 1e-4f);
    EXPECT_NEAR((pose.rotation.rotate({0, 0, 1}) - v.look).length(), 0, 1e-4f);
    EXPECT_EQ(cam->transform().position(), pose.position) << "the camera object carries the pose";
}

// kR is both the sine and the cosine of 45 degrees.
const float kS5 = std::sin(5 * kDegToRad), kC5 = std::cos(5 * kDegToRad), kR = std::sqrt(0.5f);
INSTANTIATE_TEST_SUITE_P(CameraButton, ChaseCameraViews,
                         ::testing::Values(View{10, 2, 5, {0, 2, 20}, {kC5, -kS5, 0}},
                                           View{0, 12, 90, {10, 12, 20}, {0, -1, 0}},
                                           View{6, 1, 0, {4, 1, 20}, {1, 0, 0}},
                                           View{15, 15, 45, {-5, 15, 20}, {kR, -kR, 0}}));

TEST_F(ChaseCameraTest, ItFollowsATurnSmoothlyAndStandsStillWhileTimeDoes) {
    GameObject* t = marker({0, 0, 0}, 0);
    ChaseCamera* cam = camera(t);
    cam->setView(6, 2, 10);
    eng().step();
    t->transform().setRotation(Quat::euler(0, 90, 0));
    eng().step();
    // Yaw is 0 along +z and 90 along +x. The pitch shrinks f.x and f.z by the same factor, so it
    // does not affect the angle.
    auto yawOf = [&] {
        Vec3 f = cam->cameraPose().rotation.rotate({0, 0, 1});
        return std::atan2(f.x, f.z) / kDegToRad;
    };
    const float first = yawOf();
    EXPECT_GT(first, 0);
    EXPECT_LT(first, 20) << "it eases round, it does not jump";
    const CameraPose held = cam->cameraPose();
    // Frames still run at time scale 0, so the exact comparison below fails if the easing advances
    // per frame instead of with game time.
    eng().setTimeScale(0);
    eng().stepFrames(30);
    EXPECT_EQ(cam->cameraPose().position, held.position);
    eng().setTimeScale(1);
    eng().stepSeconds(3);
    EXPECT_NEAR(yawOf(), 90, 1);
    // Facing +x with a distance of 6 and a height of 2, the camera belongs at (-6, 2, 0). The
    // tolerance leaves room for the last of the easing.
    EXPECT_NEAR((cam->cameraPose().position - Vec3{-6, 2, 0}).length(), 0, 0.1f);
    // The distance is kept exactly all along, so the target never drifts out of frame.
    Vec3 d = cam->cameraPose().position - t->transform().position();
    // Only x and z count here, since the distance is horizontal and the height comes on top of it.
    EXPECT_NEAR(std::sqrt(d.x * d.x + d.z * d.z), 6, 1e-4f);
}

TEST_F(ChaseCameraTest, WithoutATargetItFollowsTheActivePlayerVehicle) {
    road();
    // The camera exists before the car does, so the fallback has to be looked up again later and
    // not settled once at creation.
    ChaseCamera* cam = camera(nullptr);
    eng().step();
    EXPECT_EQ(cam->followed(), nullptr);
    CarController* cc = parkedCar(0, {3, 0.05f, 4});
    EXPECT_EQ(cam->followed(), &cc->gameObject());
    drive(1, 0);
    eng().stepSeconds(2);
    const Vec3 carPos = cc->transform().position();
    // The car drives straight along +z, so the camera trails it by its distance in z and shares
    // its x.
    EXPECT_NEAR(cam->cameraPose().position.z, carPos.z - cam->distance, 0.05f);
    EXPECT_NEAR(cam->cameraPose().position.x, carPos.x, 0.05f);
}

class PlayerVehicleTest : public CarFixture {};

TEST_F(PlayerVehicleTest, TheActiveOneIsTheMostRecentlyStartedLiveOne) {
    road();
    EXPECT_EQ(PlayerVehicle::active(), nullptr);
    CarController* first = car(0, {-5, 0.05f, 0});
    EXPECT_EQ(PlayerVehicle::active(), nullptr) << "not before it starts";
    eng().step();
    PlayerVehicle* a = first->gameObject().get<PlayerVehicle>();
    EXPECT_EQ(PlayerVehicle::active(), a);
    EXPECT_EQ(a->body(), first->gameObject().get<Rigidbody>());
    CarController* second = car(1, {5, 0.05f, 0});
    eng().step();
    PlayerVehicle* b = second->gameObject().get<PlayerVehicle>();
    EXPECT_EQ(PlayerVehicle::active(), b);
    // No step follows, so active() must pass over an inactive car at once and fall back to the one
    // started before it.
    second->gameObject().setActive(false);
    EXPECT_EQ(PlayerVehicle::active(), a) << "an inactive car is not the player's";
    // Made active again first, so that the next check depends on the pending removal alone and not
    // on the car being inactive.
    second->gameObject().setActive(true);
    eng().destroy(&second->gameObject());
    EXPECT_EQ(PlayerVehicle::active(), a) << "nor one being removed";
    // The step carries out the removal, and the answer must be the same afterwards.
    eng().step();
    EXPECT_EQ(PlayerVehicle::active(), a);
}

TEST_F(PlayerVehicleTest, AnotherEnginesCarIsNotThisEnginesPlayer) {
    CarController* mine = car(0);
    eng().step();
    EngineConfig cfg;
    cfg.contentDir = m_content.path();
    {
        // Constructing an engine makes it the current one, and active() answers for the current
        // engine. The first car is still alive here, yet must not be found.
        Engine other(cfg);
        EXPECT_EQ(PlayerVehicle::active(), nullptr) << "the new engine is current and has no car";
    }
    // The inner engine is gone by now; the fixture's own is made current explicitly before
    // active() is asked about it again.
    eng().makeCurrent();
    EXPECT_EQ(PlayerVehicle::active(), mine->gameObject().get<PlayerVehicle>());
}

} // namespace
