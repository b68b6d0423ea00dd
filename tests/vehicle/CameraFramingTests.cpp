// How the chase camera turns its distance, height and pitch into a view when the scene asks for
// more than the plain behind-and-above: heights from the roof, a look at the road ahead, rising
// over a wall behind the car, the straight-down view widening until the focus is in sight, a tilt
// that keeps the focus out of the frame's top band, and a first view that frames car and focus.
#include "CarFixture.h"

#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"

using namespace kb;
using namespace kb::test;
using namespace kb::vehicle;

namespace {

class CameraFraming : public CarFixture {
protected:
    void SetUp() override {
        CarFixture::SetUp();
        registerRenderTypes();
        road();
        m_car = parkedCar(0, {0, 0.05f, 0});
        GameObject* g = eng().createObject("Camera");
        m_cam = g->add<ChaseCamera>();
        g->add<Camera>()->fov = 60;
        m_cam->fromRoof = true;
        m_cam->aimAhead = 5;
    }
    float roof() const {
        const auto* box = m_car->gameObject().get<BoxCollider>();
        return m_car->transform().position().y + box->center.y + box->size.y / 2;
    }
    GameObject* focusAt(Vec3 p) {
        GameObject* f = eng().createObject("Focus");
        f->transform().setPosition(p);
        m_cam->focus = f;
        return f;
    }
    ViewPoint project(Vec3 p) const {
        const CameraPose pose = m_cam->cameraPose();
        return projectPoint(pose.position, pose.rotation, 60, 16.0f / 9.0f, p);
    }
    // Share of the frame's height from the top at which `p` lands.
    float fromTop(Vec3 p) const { return (1 - project(p).ndc.y) / 2; }
    float pitchDeg() const {
        const Vec3 f = m_cam->cameraPose().rotation.rotate({0, 0, 1});
        return std::asin(-f.y) / kDegToRad;
    }
    void settle(double seconds = 3) { eng().stepSeconds(seconds); }

    CarController* m_car = nullptr;
    ChaseCamera* m_cam = nullptr;
};

TEST_F(CameraFraming, HeightsCountFromTheRoofAndEveryViewSeesTheRoadAhead) {
    // (distance, height, pitch) of the camera button's views; the pitch is at least the look at the
    // road 5 m ahead of the car, so none of them is mostly sky.
    const struct {
        float distance, height, pitch;
    } views[] = {{10, 2, 5}, {6, 1, 0}, {15, 15, 45}};
    for (const auto& v : views) {
        SCOPED_TRACE(std::to_string(v.distance) + "/" + std::to_string(v.height) + "/" + std::to_string(v.pitch));
        m_cam->setView(v.distance, v.height, v.pitch);
        m_cam->snap();
        eng().step();
        const CameraPose pose = m_cam->cameraPose();
        EXPECT_NEAR(pose.position.y, roof() + v.height, 0.05f) << "above the roof";
        const Vec3 car = m_car->transform().position();
        EXPECT_NEAR(car.z - pose.position.z, v.distance, 0.05f) << "behind the car";
        const float ahead = std::atan2(pose.position.y - car.y, v.distance + 5) / kDegToRad;
        EXPECT_NEAR(pitchDeg(), std::max(v.pitch, ahead), 0.1f);
        // The horizon (a point far ahead at eye height) sits in the upper third or above the frame.
        EXPECT_LT(fromTop(pose.position + Vec3{0, 0, 1000}), 0.34f) << "half sky";
        EXPECT_TRUE(project(car + Vec3{0, 0.7f, 0}).inFrame()) << "the car is in view";
    }
}

TEST_F(CameraFraming, AWallBehindTheCarBringsTheCameraInAndUpNotDown) {
    GameObject* wall = eng().createObject("Wall");
    wall->transform().setPosition({0, 1, -4.5f});
    wall->add<BoxCollider>()->size = {20, 2, 1};
    m_cam->setView(10, 2, 5);
    m_cam->snap();
    eng().step();
    const CameraPose pose = m_cam->cameraPose();
    EXPECT_GT(pose.position.z, -4.0f) << "in front of the wall, on the car's side";
    EXPECT_GT(pose.position.y, roof() + 2 + 3) << "risen, to stay as far from the car as it meant to be";
    const Vec3 car = m_car->transform().position();
    EXPECT_TRUE(project(car + Vec3{0, 0.3f, -2}).inFrame()) << "the back of the car in view";
    EXPECT_TRUE(project(car + Vec3{0, 0.3f, 2}).inFrame()) << "its front too";
    // Without the refinements the old way holds: in along the line to the car, lower.
    m_cam->fromRoof = false;
    m_cam->aimAhead = -1;
    m_cam->snap();
    eng().step();
    EXPECT_LT(m_cam->cameraPose().position.y, 2.0f);
}

TEST_F(CameraFraming, TheStraightDownViewRisesAndSlidesUntilTheFocusIsInSight) {
    const Vec3 bay{8, 0, 40};
    focusAt(bay);
    m_cam->safeTop = 0.19f;
    m_cam->topDownMaxHeight = 60;
    m_cam->setView(0, 12, 90);
    m_cam->snap();
    eng().step();
    settle();
    const Vec3 car = m_car->transform().position() + Vec3{0, 0.7f, 0};
    EXPECT_NEAR(pitchDeg(), 90, 0.1f);
    EXPECT_GT(m_cam->cameraPose().position.y, roof() + 12 + 1) << "it rose";
    ASSERT_TRUE(project(bay).inFrame()) << "the bay is lost";
    EXPECT_TRUE(project(car).inFrame()) << "the car is lost";
    EXPECT_GT(fromTop(bay), 0.19f) << "the bay sits in the top band";
    // The heading is up the frame: the bay, ahead, is above the car.
    EXPECT_LT(fromTop(bay), fromTop(car));
    // A focus beside the car needs nothing: the plain height.
    m_cam->focus->transform().setPosition({2, 0, 3});
    settle();
    EXPECT_NEAR(m_cam->cameraPose().position.y, roof() + 12, 0.1f);
}

TEST_F(CameraFraming, AFocusUnderTheTopBandIsTiltedDownIntoViewWithinLimits) {
    m_cam->setView(15, 15, 45);
    m_cam->maxFramingTilt = 12;
    m_cam->snap();
    eng().step();
    // Where the focus would sit at the very top of the plain view.
    const Vec3 far{0, 0, 30};
    ASSERT_LT(fromTop(far), 0.19f) << "the case needs the focus in the top band";
    const float plain = pitchDeg();
    focusAt(far);
    m_cam->safeTop = 0.19f;
    settle();
    EXPECT_LT(pitchDeg(), plain) << "tilted up";
    EXPECT_GE(pitchDeg(), plain - 12.01f) << "by no more than allowed";
    EXPECT_GT(fromTop(far), 0.19f) << "the focus is clear of the band";
    EXPECT_TRUE(project(m_car->transform().position()).inFrame()) << "and the car is still in view";
    // A focus the tilt cannot reach is left to the marker's arrow: no tilt.
    m_cam->focus->transform().setPosition({0, 0, 400});
    settle();
    EXPECT_NEAR(pitchDeg(), plain, 0.05f);
}

TEST_F(CameraFraming, TheFirstViewFramesCarAndFocusThenEasesIntoTheChase) {
    const Vec3 bay{-10, 0, -25}; // behind the car and to its left
    focusAt(bay);
    m_cam->safeTop = 0.19f;
    m_cam->introSeconds = 2;
    m_cam->introBlendSeconds = 1;
    m_cam->setView(8.5f, 3.2f, 12);
    m_cam->snap();
    eng().step();
    ASSERT_TRUE(m_cam->inIntro());
    const Vec3 car = m_car->transform().position();
    for (Vec3 p : {car, bay}) {
        const ViewPoint v = project(p);
        ASSERT_TRUE(v.inFront);
        EXPECT_LE(std::fabs(v.ndc.x), 0.51f) << "within the middle of the frame";
        EXPECT_GE(v.ndc.y, -0.41f);
        EXPECT_GT(fromTop(p), 0.19f);
    }
    // It holds while the car stands, then eases behind it.
    eng().stepSeconds(1.5);
    EXPECT_TRUE(project(bay).inFrame());
    eng().stepSeconds(2);
    EXPECT_FALSE(m_cam->inIntro());
    const CameraPose done = m_cam->cameraPose();
    EXPECT_NEAR(car.z - done.position.z, 8.5f, 0.05f) << "behind the car";
    EXPECT_NEAR(done.position.y, roof() + 3.2f, 0.1f);
    // Driving off ends the hold at once.
    m_cam->snap();
    eng().step();
    ASSERT_TRUE(m_cam->inIntro());
    const Vec3 from = m_car->transform().position();
    drive(1, 0);
    eng().stepSeconds(1);
    ASSERT_GT((m_car->transform().position() - from).length(), 1.0f);
    eng().stepSeconds(1.1);
    EXPECT_FALSE(m_cam->inIntro()) << "the car moved: the chase view took over before the hold was up";
}

} // namespace
