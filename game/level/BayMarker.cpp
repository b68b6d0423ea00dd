#include "BayMarker.h"

#include "finishscript.h"

#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "vehicle/ChaseCamera.h"

#include <algorithm>
#include <cmath>

namespace kb::game {

namespace {
constexpr float kPi = 3.14159265358979f;
}

void BayMarker::start() {
    Engine& eng = gameObject().engine();
    m_level = eng.findObjectOfType<finishscript>();
    GameObject* bay = eng.findWithTag("Finish_Point");
    if (!bay) {
        logWarning("BayMarker: the level has no parking bay to mark");
        if (EdgeArrow) EdgeArrow->gameObject().setActive(false);
        return;
    }
    m_bay = bay;
    build(*bay);
    if (Camera) Camera->focus = m_diamond;
    keepCameraClearOfTheHud();
    placeArrow();
}

void BayMarker::keepCameraClearOfTheHud() {
    if (!Camera) return;
    // The canvas matches its shorter side: at 16:9 or wider it is 720 units tall, narrower it grows.
    const float canvasHeight = std::max(720.0f, 1280.0f / std::max(0.2f, Camera->aspect()));
    Camera->safeTop = std::clamp(hudBottom / canvasHeight, 0.0f, 0.45f);
}

void BayMarker::build(GameObject& bay) {
    Engine& eng = gameObject().engine();
    // At the scene's root, in world metres: the level object's scale is not the marker's.
    GameObject* root = eng.createObject("Bay Marker");
    root->transform().setPosition(bay.transform().position());
    GameObject* beam = eng.createObject("Beam", root);
    beam->transform().setLocalPosition({0, beamHeight / 2, 0});
    beam->transform().setLocalScale({0.55f, beamHeight / 2, 0.55f}); // the cylinder is 1 m across, 2 m tall
    auto* beamMesh = beam->add<MeshRenderer>();
    beamMesh->mesh = "beacon_cylinder";
    beamMesh->color = BeamColor;
    beamMesh->castShadows = false;
    GameObject* diamond = eng.createObject("Diamond", root);
    diamond->transform().setLocalPosition({0, diamondHeight, 0});
    auto* body = diamond->add<MeshRenderer>();
    body->mesh = "beacon_box";
    body->color = DiamondColor;
    body->castShadows = false;
    m_diamond = diamond;
    m_age = 0;
}

void BayMarker::update() {
    m_age += gameObject().engine().deltaTime();
    // Parked: the marker has done its work and would stand over the clear screen.
    if (GameObject* d = m_diamond.get(); d && d->parent()) {
        d->parent()->setActive(!(m_level && m_level->reachedBay()));
    }
    if (GameObject* d = m_diamond.get()) {
        // A cube stood on its corner, turning, rising and falling half a metre.
        const float bob = 0.25f * std::sin(static_cast<float>(m_age) * 2.2f);
        d->transform().setLocalPosition({0, diamondHeight + bob, 0});
        d->transform().setLocalRotation(Quat::euler(0, static_cast<float>(m_age) * spinSpeed, 0) *
                                        Quat::euler(35.26f, 0, 45));
        d->transform().setLocalScale({diamondSize, diamondSize, diamondSize});
    }
    keepCameraClearOfTheHud();
    placeArrow();
}

BayMarker::EdgePlace BayMarker::edgePlace(Vec2 ndc, bool inFront, float aspect) const {
    // The direction from the screen's middle, in pixels' proportions.
    float dx = ndc.x * aspect, dy = ndc.y;
    if (!inFront) {
        // Behind the camera: to the side it lies on, a little down (it is behind the car too).
        dx = dx >= 0 ? 1.0f : -1.0f;
        dy = std::clamp(dy, -0.4f, 0.4f);
    }
    if (std::fabs(dx) + std::fabs(dy) < 1e-5f) dy = -1;
    EdgePlace p;
    p.angle = std::atan2(dy, dx) * 180.0f / kPi;
    // From the middle along the direction to the edge of the allowed box.
    const Vec2 half{(arrowMax.x - arrowMin.x) * 0.5f, (arrowMax.y - arrowMin.y) * 0.5f};
    const Vec2 mid{(arrowMax.x + arrowMin.x) * 0.5f, (arrowMax.y + arrowMin.y) * 0.5f};
    const float ux = dx / aspect, uy = dy; // back to shares of the screen's half-size
    const float kx = std::fabs(ux) > 1e-6f ? half.x * 2 / std::fabs(ux) : 1e9f;
    const float ky = std::fabs(uy) > 1e-6f ? half.y * 2 / std::fabs(uy) : 1e9f;
    const float k = std::min(kx, ky) * 0.5f;
    p.at = {mid.x + ux * k, mid.y + uy * k};
    return p;
}

void BayMarker::placeArrow() {
    if (!EdgeArrow) return;
    GameObject& arrow = EdgeArrow->gameObject();
    const GameObject* d = m_diamond.get();
    const vehicle::ChaseCamera* cam = Camera.get();
    if (!d || !cam || cam->inIntro()) {
        arrow.setActive(false);
        return;
    }
    const vehicle::CameraPose pose = cam->cameraPose();
    const float aspect = cam->aspect();
    const ViewPoint v = projectPoint(pose.position, pose.rotation, cam->fieldOfView(), aspect, d->transform().position());
    // On screen and clear of the edges: the marker speaks for itself.
    const bool onScreen = v.inFront && std::fabs(v.ndc.x) < 0.92f && v.ndc.y > -0.9f && v.ndc.y < 0.9f;
    arrow.setActive(!onScreen);
    if (onScreen) return;
    const EdgePlace p = edgePlace(v.ndc, v.inFront, aspect);
    if (auto* r = arrow.get<RectTransform>()) r->anchorMin = r->anchorMax = p.at;
    EdgeArrow->rotation = -p.angle; // the arrow sprite points right; the image turns clockwise
}

void BayMarker::describe(ClassBuilder<BayMarker>& c) {
    c.field("Camera", &BayMarker::Camera)
        .field("EdgeArrow", &BayMarker::EdgeArrow)
        .field("BeamColor", &BayMarker::BeamColor)
        .field("DiamondColor", &BayMarker::DiamondColor)
        .field("beamHeight", &BayMarker::beamHeight)
        .field("diamondHeight", &BayMarker::diamondHeight)
        .field("diamondSize", &BayMarker::diamondSize)
        .field("spinSpeed", &BayMarker::spinSpeed)
        .field("arrowMin", &BayMarker::arrowMin)
        .field("arrowMax", &BayMarker::arrowMax)
        .field("hudBottom", &BayMarker::hudBottom);
}

} // namespace kb::game
