#pragma once
// The meshes made in code, by MeshRenderer.mesh name. Sizes are metres at scale 1; things that
// stand on the ground have their origin at the centre of their base, primitives at their centre.
// Forward is +z, up is +y.
//   "ground"      1 x 1 plane at y = 0 (scale x and z to the lot's size), asphalt
//   "marking"     1 x 1 white stripe 1 cm above the ground (scale to a line's length and width)
//   "barrier"     red-and-white striped concrete block, 3 m along x, 0.6 m deep, 0.9 m tall
//   "cone"        traffic cone 0.75 m tall
//   "wall"        concrete block 1 x 1 x 1, base at y = 0 (scale to the wall's size)
//   "coin"        gold coin 0.8 m across, standing upright facing z, centred
//   "fuelcan"     red jerry can 0.6 m tall
//   "gatepost"    striped checkpoint post 3 m tall
//   "gatebanner"  checkpoint banner 6 m wide, 0.8 m tall, centred (put it on two posts)
//   "bay"         parking bay floor, 3 m wide (x) by 6 m long (z), just above the ground
//   "bayoutline"  the bay's white lines, open at the -z end (where the car drives in)
//   "box"         unit cube, centred;  "cylinder" radius 0.5, height 2, centred;  "sphere" diameter 1
//   "car0".."car4" the five cars (hatch, mini, sedan, cruiser, pickup) without wheels, base at y = 0
//   "wheel"       a wheel 1 m across and 1 m wide, axle along x, centred (drawn at each car's wheel size)
//   "showroom"    the garage: a turntable stage 3.6 m in radius, 0.3 m tall, in a curved studio
//   "mirrorfloor" a disc 1 m across at y = 0, facing up (the showroom floor's PlanarMirror)
// A MeshRenderer left at its default colour shows the mesh's design colours; any other colour
// repaints the painted parts (a car's body, a barrier's red stripes) and keeps the rest.
#include "MeshBuilder.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace kb {

class MeshLibrary {
public:
    // Null for a name that is not a mesh made here.
    static const MeshData* find(std::string_view name);
    static const std::vector<std::string>& names();
};

// Where a car's wheels go, in the car's own space, and how big they are. The renderer draws the
// "wheel" mesh there unless the car object has children named kWheelNames: then each wheel is
// drawn at its child (with the child's own MeshRenderer if it has one, at the child's scale).
// When a wheel pose provider is set (RenderScene.h; the app connects the vehicle package's
// CarController) it places the wheels instead, steered and rolling, children or not.
struct CarGeometry {
    float length, width, height, wheelBase;
    float wheelRadius, wheelWidth;
    std::array<Vec3, 4> wheels; // front left, front right, rear left, rear right
};
inline constexpr std::array<const char*, 4> kWheelNames = {"wheelFL", "wheelFR", "wheelRL", "wheelRR"};

// "car0".."car4"; null for any other name.
const CarGeometry* carGeometry(std::string_view meshName);

} // namespace kb
