#pragma once
// What the 3D part of a frame draws, gathered from the scene without any GL: the camera, and every
// visible MeshRenderer grouped into batches of one mesh and one texture, each batch drawn with
// one instanced call per pass however many objects it holds. Mirrors are listed apart, since
// their renderers are drawn with the reflection.
#include "Camera.h"
#include "Mat4.h"
#include "MeshLibrary.h"
#include "MeshRenderer.h"
#include "PlanarMirror.h"
#include "SceneLook.h"

#include <functional>
#include <string>
#include <vector>

namespace kb {

class Engine;

// 16 floats of the model matrix (column-major) and the colour; a negative alpha means "the
// mesh's design colours".
struct InstanceData {
    float model[16];
    float colour[4];
};

struct DrawBatch {
    const MeshData* mesh = nullptr;
    const Texture* texture = nullptr;
    bool transparent = false;
    bool castShadows = true;
    std::vector<InstanceData> instances;
    // Added to what is behind it (the mesh's own choice): drawn after everything else.
    bool additive() const { return mesh->additive; }
};

struct MirrorDraw {
    const PlanarMirror* mirror = nullptr;
    const MeshData* mesh = nullptr;
    InstanceData instance{};
    Vec3 point{}, normal{0, 1, 0}; // the reflecting plane
};

struct RenderFrame {
    bool hasCamera = false;
    Vec3 eye{};
    Quat rotation{};
    Camera camera; // a copy of the active camera's settings (never attached to an object)
    // A copy of the first active SceneLook's settings, when there is one.
    bool hasLook = false;
    SceneLook look;
    Camera* source = nullptr; // the active camera itself, told the shape it is drawn into
    std::vector<DrawBatch> batches;
    std::vector<MirrorDraw> mirrors;
    size_t instanceCount = 0;
    Vec3 sceneMin{}, sceneMax{}; // world bounds of what casts a shadow (or is a mirror)
};

// Where a car's wheel is, in the car object's own frame, when something other than child objects
// moves it (the vehicle package's controller, connected by the app). Returning false leaves the
// wheel at the car's default position.
struct WheelPose {
    Vec3 position{};
    float steerDeg = 0; // about the car's up axis, positive to the right
    float spinDeg = 0;  // about the axle, growing as the car rolls forward
};
using WheelPoseProvider = std::function<bool(const GameObject& car, int wheelIndex, WheelPose& pose)>;
// The provider of `engine` (null: none).
void setWheelPoseProvider(Engine& engine, WheelPoseProvider provider);

// Which of a car's rear lamps are lit, when something other than the scene knows (the vehicle
// package's controller, connected by the app): the brake lamps while it brakes, the reversing
// lamps while it goes backwards. Returning false leaves them dark. The renderer draws a lit lamp
// as a glowing lens with a soft halo over the car's own lamp (CarGeometry).
struct CarLights {
    bool brake = false;
    bool reverse = false;
};
using CarLightsProvider = std::function<bool(const GameObject& car, CarLights& lights)>;
// The provider of `engine` (null: none).
void setCarLightsProvider(Engine& engine, CarLightsProvider provider);

// Fills `out` from the scene (reusing its storage).
void collectRenderFrame(Engine& engine, RenderFrame& out);

// The object's world matrix (parents' transforms applied in order).
Mat4 worldMatrix(const GameObject& obj);

// The colour a renderer's instances carry (design-colour marker for the default colour).
void instanceColour(const MeshRenderer& r, float out[4]);

} // namespace kb
