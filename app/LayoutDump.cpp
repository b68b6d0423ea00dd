/*
 * Writes a description of the screen as JSON, one line for each requested frame. render() checks
 * the frame number, asks for the window size and appends what describe() returns. describe() lays
 * the UI out afresh for that size, then adds the ads and the toast, and projects the bay marker
 * and the player's car through the drawing camera. Both the UI's rects and the projected ones end
 * up in pixels from the top left, so they can be compared directly.
 */
#include "LayoutDump.h"

#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/UiLayout.h"
#include "bridges/SdkOverlay.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Toggle.h"
#include "game/level/BayMarker.h"
#include "sdk/SdkRuntime.h"
#include "sdk/SimulatedAdNetwork.h"
#include "vehicle/PlayerVehicle.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>

namespace kb::app {

namespace {

using nlohmann::json;

// A window rect (origin bottom left) as [x0, y0, x1, y1] from the top left.
json box(const Rect& r, int h) {
    // The top edge comes first after the flip: with h 720, a rect at y 100 and 50 high gives 570
    // and 620.
    const float H = static_cast<float>(h);
    return json::array({r.x, H - (r.y + r.h), r.x + r.w, H - r.y});
}

// The first active, enabled Camera: the one the renderer draws with.
const Camera* drawingCamera(const Engine& engine) {
    // The callback returns false once a camera is found, which ends the walk at the first match.
    const Camera* found = nullptr;
    engine.forEachLiveComponent([&](Component& c) {
        if (auto* cam = dynamic_cast<Camera*>(&c); cam && cam->isActiveAndEnabled() && !cam->gameObject().destroyPending())
            found = cam;
        return found == nullptr;
    });
    return found;
}

// The window box that the given world points cover, through the camera; null when one is behind it.
json projected(const Camera& cam, const std::vector<Vec3>& points, int w, int h, bool& inFront, Vec2* centreNdc = nullptr) {
    const Transform& t = cam.transform();
    const float aspect = static_cast<float>(w) / static_cast<float>(std::max(1, h));
    // Inverted bounds, so the first point replaces all four. With no points they would be returned
    // as they are; both callers pass eight.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    inFront = true;
    for (Vec3 p : points) {
        const ViewPoint v = projectPoint(t.position(), t.rotation(), cam.fov, aspect, p);
        if (!v.inFront) inFront = false;
        // Maps -1..1 to pixels and turns y over: at 1280x720, ndc (0, 0) is (640, 360) and ndc y 1
        // is the top row, 0.
        const float px = (v.ndc.x + 1) * 0.5f * static_cast<float>(w), py = (1 - v.ndc.y) * 0.5f * static_cast<float>(h);
        x0 = std::min(x0, px), x1 = std::max(x1, px), y0 = std::min(y0, py), y1 = std::max(y1, py);
    }
    // Done before the early return below, so the caller gets the centre's ndc even when the box
    // itself is null.
    if (centreNdc && !points.empty()) {
        Vec3 c{};
        for (Vec3 p : points) c += p;
        const ViewPoint v = projectPoint(t.position(), t.rotation(), cam.fov, aspect, c / static_cast<float>(points.size()));
        *centreNdc = v.ndc;
    }
    if (!inFront) return nullptr;
    return json::array({x0, y0, x1, y1});
}

std::vector<Vec3> boxCorners(const Transform& t, Vec3 centre, Vec3 half) {
    std::vector<Vec3> out;
    // The three bits of i choose the side on x, y and z: i = 5 (binary 101) is +x, -y, +z. The
    // offsets are local and turn with the transform.
    for (int i = 0; i < 8; ++i)
        out.push_back(t.transformPoint({centre.x + (i & 1 ? half.x : -half.x), centre.y + (i & 2 ? half.y : -half.y),
                                        centre.z + (i & 4 ? half.z : -half.z)}));
    return out;
}

} // namespace

LayoutDump::LayoutDump(Engine& engine, std::string path, std::vector<int64_t> frames, SizeSource size)
    : m_engine(engine), m_path(std::move(path)), m_frames(std::move(frames)), m_size(std::move(size)) {}

std::string LayoutDump::describe(int w, int h) const {
    json out;
    out["frame"] = m_engine.frameCount();
    out["scene"] = m_engine.activeSceneName();
    out["width"] = w;
    out["height"] = h;
    UiLayout ui;
    ui.build(m_engine, w, h);

    json panels = json::array();
    for (const UiElement& e : ui.elements())
        if (e.depth == 1) panels.push_back(e.object->name());
    out["panels"] = panels;

    json buttons = json::array();
    for (const UiElement* e : ui.visibleButtons()) {
        const GameObject& o = *e->object;
        json b;
        b["path"] = o.path();
        b["rect"] = box(e->rect, h);
        b["interactable"] = isPressable(o);
        b["reachable"] = ui.reachable(*e);
        buttons.push_back(b);
    }
    out["buttons"] = buttons;

    json banners = json::array();
    bool fullScreen = false;
    // Without an SDK runtime the banner list stays empty and fullScreenAd false, so both keys are
    // present in either case.
    if (sdk::SdkRuntime* rt = sdk::SdkRuntime::of(m_engine)) {
        sdk::AdOverlay ov = rt->ads().overlay();
        fullScreen = ov.fullScreen.has_value();
        for (const auto& b : ov.banners) {
            if (!b.visible || !b.loaded) continue;
            banners.push_back({{"position", sdk::adPositionName(b.position)},
                               {"rect", box(SdkOverlay::bannerRect(static_cast<int>(b.position), b.size.width, b.size.height, w, h), h)}});
        }
    }
    out["banners"] = banners;
    out["fullScreenAd"] = fullScreen;
    if (auto toast = SdkOverlay::visibleToast(m_engine, ui, w, h)) out["toast"] = {{"text", toast->text}, {"rect", box(toast->rect, h)}};
    else out["toast"] = nullptr;

    // Set to null first, so the keys exist even with no camera, bay or car.
    out["marker"] = nullptr;
    out["car"] = nullptr;
    if (const Camera* cam = drawingCamera(m_engine)) {
        const auto* bay = m_engine.findObjectOfType<game::BayMarker>();
        if (const GameObject* d = bay ? bay->marker() : nullptr) {
            const Transform& t = d->transform();
            bool front = false;
            // 0.87 is just over half the diagonal of a unit cube (√3/2 ≈ 0.866), scaled by the
            // longest axis: a scale of 2 gives 1.74.
            Vec2 ndc{};
            // The spinning cube's corners, wherever it has turned: a box round its sphere.
            const float r = 0.87f * std::max({t.lossyScale().x, t.lossyScale().y, t.lossyScale().z});
            std::vector<Vec3> pts;
            for (int i = 0; i < 8; ++i)
                pts.push_back(t.position() + Vec3{i & 1 ? r : -r, i & 2 ? r : -r, i & 4 ? r : -r});
            json rect = projected(*cam, pts, w, h, front, &ndc);
            out["marker"] = {{"inFront", front}, {"ndc", json::array({ndc.x, ndc.y})}, {"rect", rect}};
        }
        if (const vehicle::PlayerVehicle* pv = vehicle::PlayerVehicle::active()) {
            const GameObject& car = pv->gameObject();
            // A car without a box collider has no extent to project and stays null.
            if (const auto* c = car.get<BoxCollider>()) {
                bool front = false;
                json rect = projected(*cam, boxCorners(car.transform(), c->center, c->size * 0.5f), w, h, front);
                out["car"] = {{"rect", rect}};
            }
        }
    }
    return out.dump();
}

void LayoutDump::render() {
    const int64_t frame = m_engine.frameCount();
    if (std::find(m_frames.begin(), m_frames.end(), frame) == m_frames.end()) return;
    int w = 1280, h = 720;
    // Without a size source, 1280x720 stands.
    if (m_size) m_size(w, h);
    // The first write of a run empties the file and later ones append, so one run's lines stay
    // together.
    std::ofstream f(m_path, m_started ? std::ios::app : std::ios::trunc);
    m_started = true;
    if (!f) {
        logError("cannot write the layout file " + m_path);
        return;
    }
    // dump() without an indent puts no line breaks in its output, which keeps each frame on one
    // line.
    f << describe(w, h) << '\n';
}

} // namespace kb::app
