#include "RenderScene.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

namespace kb {

Mat4 worldMatrix(const GameObject& obj) {
    const Transform& t = obj.transform();
    Mat4 local = Mat4::trs(t.localPosition(), t.localRotation(), t.localScale());
    return obj.parent() ? worldMatrix(*obj.parent()) * local : local;
}

void instanceColour(const MeshRenderer& r, float out[4]) {
    static const MeshRenderer defaults;
    if (r.color == defaults.color) {
        out[0] = out[1] = out[2] = 1;
        out[3] = -1;
        return;
    }
    out[0] = r.color.r;
    out[1] = r.color.g;
    out[2] = r.color.b;
    out[3] = r.color.a;
}

namespace {

// An engine's wheel pose provider, kept in its context.
struct WheelPoses {
    WheelPoseProvider provider;
};

// An engine's car lights provider, kept in its context.
struct CarLightSource {
    CarLightsProvider provider;
};

// How lit lamps look: the lens in its lamp's colour, bright, and a halo twice the lens's size.
constexpr float kBrakeGlow[4] = {1.0f, 0.12f, 0.08f, 1};
constexpr float kReverseGlow[4] = {1.0f, 0.98f, 0.92f, 1};
constexpr float kBrakeHalo[4] = {0.55f, 0.05f, 0.03f, 1};
constexpr float kReverseHalo[4] = {0.45f, 0.44f, 0.4f, 1};
constexpr float kHaloSize = 2.2f;

// Mesh names an engine's scenes asked for that do not exist: warned about once each.
struct UnknownMeshes {
    std::set<std::string> warned;
};

const MeshData* meshFor(Engine& engine, const std::string& name) {
    if (const MeshData* m = MeshLibrary::find(name)) return m;
    if (engine.context<UnknownMeshes>().warned.insert(name).second)
        logWarning("there is no mesh named '" + name + "'; drawn as a box");
    return MeshLibrary::find("box");
}

void put(InstanceData& d, const Mat4& m, const float colour[4]) {
    std::memcpy(d.model, m.data(), sizeof d.model);
    std::memcpy(d.colour, colour, sizeof d.colour);
}

struct BatchKey {
    const MeshData* mesh;
    const Texture* texture;
    bool transparent, shadows;
    bool operator<(const BatchKey& o) const {
        return std::tie(mesh, texture, transparent, shadows) < std::tie(o.mesh, o.texture, o.transparent, o.shadows);
    }
};

void grow(RenderFrame& f, const MeshData* mesh, const Mat4& m, bool& first) {
    for (int i = 0; i < 8; ++i) {
        Vec3 c{(i & 1) ? mesh->boundsMax.x : mesh->boundsMin.x, (i & 2) ? mesh->boundsMax.y : mesh->boundsMin.y,
               (i & 4) ? mesh->boundsMax.z : mesh->boundsMin.z};
        Vec3 w = m.transformPoint(c);
        if (first) {
            f.sceneMin = f.sceneMax = w;
            first = false;
        }
        f.sceneMin = {std::min(f.sceneMin.x, w.x), std::min(f.sceneMin.y, w.y), std::min(f.sceneMin.z, w.z)};
        f.sceneMax = {std::max(f.sceneMax.x, w.x), std::max(f.sceneMax.y, w.y), std::max(f.sceneMax.z, w.z)};
    }
}

} // namespace

void setWheelPoseProvider(Engine& engine, WheelPoseProvider provider) {
    engine.context<WheelPoses>().provider = std::move(provider);
}

void setCarLightsProvider(Engine& engine, CarLightsProvider provider) {
    engine.context<CarLightSource>().provider = std::move(provider);
}

namespace {

// One frame's gathering over the scene: the batches found so far (and where each is), the bounds,
// the wheel provider of the engine.
struct FrameCollector {
    FrameCollector(Engine& e, RenderFrame& f) : engine(e), out(f) {
        static const WheelPoseProvider kNoProvider;
        static const CarLightsProvider kNoLights;
        const WheelPoses* poses = engine.findContext<WheelPoses>();
        provider = poses ? &poses->provider : &kNoProvider;
        const CarLightSource* lights = engine.findContext<CarLightSource>();
        lightsProvider = lights ? &lights->provider : &kNoLights;
        for (auto& b : out.batches) b.instances.clear();
        out.mirrors.clear();
        out.hasCamera = false;
        out.hasLook = false;
        out.source = nullptr;
        out.instanceCount = 0;
        for (size_t i = 0; i < out.batches.size(); ++i) {
            auto& b = out.batches[i];
            index[{b.mesh, b.texture, b.transparent, b.castShadows}] = i;
        }
    }

    void add(const MeshData* mesh, const Texture* tex, bool transparent, bool shadows, const Mat4& m, const float colour[4]) {
        BatchKey key{mesh, tex, transparent, shadows};
        auto it = index.find(key);
        size_t bi;
        if (it == index.end()) {
            bi = out.batches.size();
            out.batches.push_back({mesh, tex, transparent, shadows, {}});
            index[key] = bi;
        } else {
            bi = it->second;
        }
        InstanceData d;
        put(d, m, colour);
        out.batches[bi].instances.push_back(d);
        ++out.instanceCount;
        // The shadow map covers what casts shadows: the far ground and the skyline would stretch
        // it over kilometres.
        if (shadows) grow(out, mesh, m, firstBounds);
    }

    // The first active look is the one the frame is lit by.
    bool takeLook(Component& c) {
        auto* look = dynamic_cast<SceneLook*>(&c);
        if (!look || !look->isActiveAndEnabled() || look->gameObject().destroyPending()) return false;
        out.hasLook = true;
        SceneLook& l = out.look;
        l.sunDirection = look->sunDirection;
        l.sunColor = look->sunColor;
        l.skyAmbient = look->skyAmbient;
        l.groundAmbient = look->groundAmbient;
        l.zenith = look->zenith;
        l.horizon = look->horizon;
        l.fogDensity = look->fogDensity;
        l.sunDisc = look->sunDisc;
        l.lampColor = look->lampColor;
        l.lampGlow = look->lampGlow;
        l.wetness = look->wetness;
        l.snow = look->snow;
        l.stars = look->stars;
        return true;
    }

    // A car's lit rear lamps, over its own lamps: where it brakes, red; where it backs, white.
    void addCarLights(const GameObject& obj, const CarGeometry& car, const Mat4& m) {
        CarLights lit;
        if (!*lightsProvider || !(*lightsProvider)(obj, lit) || (!lit.brake && !lit.reverse)) return;
        static const MeshData* glow = MeshLibrary::find("carglow");
        static const MeshData* halo = MeshLibrary::find("carhalo");
        auto lamp = [&](const CarLamp& l, const float lens[4], const float soft[4]) {
            add(glow, nullptr, false, false, m * Mat4::trs(l.centre, {}, {l.width, l.height, 1}), lens);
            float size = std::max(l.width, l.height) * kHaloSize;
            add(halo, nullptr, false, false, m * Mat4::trs(l.centre - Vec3{0, 0, 0.01f}, {}, {size, size, 1}), soft);
        };
        for (size_t side = 0; side < 2; ++side) {
            if (lit.brake) lamp(car.brakeLamps[side], kBrakeGlow, kBrakeHalo);
            if (lit.reverse) lamp(car.reverseLamps[side], kReverseGlow, kReverseHalo);
        }
    }

    // The first active camera is the one the frame is seen through.
    bool takeCamera(Component& c) {
        auto* cam = dynamic_cast<Camera*>(&c);
        if (!cam || !cam->isActiveAndEnabled() || cam->gameObject().destroyPending()) return false;
        out.hasCamera = true;
        out.source = cam;
        out.eye = cam->transform().position();
        out.rotation = cam->transform().rotation();
        out.camera.fov = cam->fov;
        out.camera.near = cam->near;
        out.camera.far = cam->far;
        out.camera.clearColor = cam->clearColor;
        out.camera.sky = cam->sky;
        return true;
    }

    // A car's wheel child with a renderer of its own: where the wheel provider says, if it knows
    // (the controller steers and rolls it), else where the child is.
    Mat4 posedWheelChild(const GameObject& obj, const Mat4& m) const {
        if (!*provider || !obj.parent()) return m;
        const MeshRenderer* body = obj.parent()->get<MeshRenderer>();
        if (!body || !carGeometry(body->mesh)) return m;
        for (size_t w = 0; w < kWheelNames.size(); ++w) {
            WheelPose pose;
            if (obj.name() != kWheelNames[w] || !(*provider)(*obj.parent(), static_cast<int>(w), pose)) continue;
            Quat q = Quat::axisAngle({0, 1, 0}, pose.steerDeg) * Quat::axisAngle({1, 0, 0}, pose.spinDeg);
            return worldMatrix(*obj.parent()) * Mat4::trs(pose.position, q, obj.transform().localScale());
        }
        return m;
    }

    // Wheels: where the car's wheel children are, or where the wheel provider says (a controller
    // turns and rolls them), or at the car's own wheel positions.
    void addCarWheels(const GameObject& obj, const MeshRenderer& r, const CarGeometry& car, const Mat4& m) {
        static const float tyre[4] = {1, 1, 1, -1};
        const MeshData* wheel = MeshLibrary::find("wheel");
        Mat4 size = Mat4::scale({car.wheelWidth, car.wheelRadius * 2, car.wheelRadius * 2});
        for (size_t w = 0; w < 4; ++w) {
            GameObject* child = obj.findChild(kWheelNames[w]);
            WheelPose pose;
            if (!child && *provider && (*provider)(obj, static_cast<int>(w), pose)) {
                Quat q = Quat::axisAngle({0, 1, 0}, pose.steerDeg) * Quat::axisAngle({1, 0, 0}, pose.spinDeg);
                add(wheel, nullptr, false, r.castShadows, m * Mat4::trs(pose.position, q, {1, 1, 1}) * size, tyre);
            } else if (child) {
                if (!child->activeSelf() || child->get<MeshRenderer>()) continue;
                add(wheel, nullptr, false, r.castShadows, worldMatrix(*child) * size, tyre);
            } else {
                add(wheel, nullptr, false, r.castShadows, m * Mat4::translation(car.wheels[w]) * size, tyre);
            }
        }
    }

    void addRenderer(const MeshRenderer& r) {
        const GameObject& obj = r.gameObject();
        const MeshData* mesh = meshFor(engine, r.mesh);
        Mat4 m = posedWheelChild(obj, worldMatrix(obj));
        float colour[4];
        instanceColour(r, colour);
        if (auto* mirror = obj.get<PlanarMirror>(); mirror && mirror->isActiveAndEnabled()) {
            MirrorDraw md;
            md.mirror = mirror;
            md.mesh = mesh;
            put(md.instance, m, colour);
            md.point = m.transformPoint({0, 0, 0});
            md.normal = m.transformVector({0, 1, 0}).normalized();
            out.mirrors.push_back(md);
            grow(out, mesh, m, firstBounds);
            return;
        }
        const Texture* tex = (r.mainTexture && !r.mainTexture->rgba.empty()) ? r.mainTexture : nullptr;
        bool transparent = colour[3] >= 0 && colour[3] < 0.99f;
        add(mesh, tex, transparent, r.castShadows && !mesh->flat, m, colour);
        if (const CarGeometry* car = carGeometry(r.mesh)) {
            addCarWheels(obj, r, *car, m);
            addCarLights(obj, *car, m);
        }
    }

    Engine& engine;
    RenderFrame& out;
    const WheelPoseProvider* provider = nullptr;
    const CarLightsProvider* lightsProvider = nullptr;
    std::map<BatchKey, size_t> index;
    bool firstBounds = true;
};

} // namespace

void collectRenderFrame(Engine& engine, RenderFrame& out) {
    FrameCollector collect(engine, out);
    engine.forEachLiveComponent([&](Component& c) {
        if (!out.hasCamera && collect.takeCamera(c)) return true;
        if (!out.hasLook && collect.takeLook(c)) return true;
        auto* r = dynamic_cast<MeshRenderer*>(&c);
        if (r && r->isActiveAndEnabled() && !r->gameObject().destroyPending()) collect.addRenderer(*r);
        return true;
    });
    // Empty batches (from an earlier frame) are dropped so the batch count is this frame's.
    std::erase_if(out.batches, [](const DrawBatch& b) { return b.instances.empty(); });
    // Flat things last: what stands on the ground hides part of it before it is shaded. What is
    // added to the picture comes after all of it.
    std::stable_partition(out.batches.begin(), out.batches.end(), [](const DrawBatch& b) { return !b.mesh->flat; });
    std::stable_partition(out.batches.begin(), out.batches.end(), [](const DrawBatch& b) { return !b.additive(); });
}

} // namespace kb
