#pragma once
// The meshes made in code, by MeshRenderer.mesh name. Sizes are metres at scale 1; things that
// stand on the ground have their origin at the centre of their base, primitives at their centre.
// Forward is +z, up is +y.
//   "ground"      1 x 1 plane at y = 0 (scale x and z to the lot's size), asphalt;
//                 "concreteground" cast concrete slabs, "sandground" packed sand
//   "marking"     1 x 1 white stripe 1 cm above the ground (scale to a line's length and width);
//                 "laneline" the same broken into 1.5 m dashes along its longer side
//   "barrier"     red-and-white striped concrete block, 3 m along x, 0.6 m deep, 0.9 m tall
//   "cone"        traffic cone 0.75 m tall
//   "wall"        concrete block 1 x 1 x 1 with a coping and a footing, base at y = 0 (scale to the
//                 wall's size); "sandstonewall" and "hedge" (a clipped hedge on a low footing) alike
//   "kerb"        a kerb stone 1 m along x (scale x to its length), 0.2 m deep towards -z from its
//                 back at z = 0, 0.13 m tall; "kerbstriped" painted in 1 m blocks, the renderer's
//                 colour and white
//   "lamppost"    a street lamp 6 m tall, its arm reaching 1.65 m along +z to a lens that glows
//                 when the lamps are lit; "lightpool" the pool of its light on the ground, 1 m in
//                 radius (scale it), added to what is under it
//   "tree" (about 5.3 m tall), "pine" (5.4 m), "palm" (6.5 m), "bush" (1 m): their leaves painted
//   "container"   a shipping container 6 m along x, 3 m wide, 2.6 m tall, base at y = 0
//   "field", "sandfield", "snowfield", "yard", "water": the far ground, a disc 1 m in radius at
//                 y = 0 (scale it out to the horizon)
//   "skyline_city", "skyline_suburb", "skyline_park", "skyline_pines", "skyline_desert",
//   "skyline_harbour", "skyline_industry": what stands round a lot, on and beyond a circle of
//                 kSkylineRadius about the origin, leaving the middle open; each in
//                 kSkylineSectors meshes "<name>_0".. "<name>_7", one for each eighth of the
//                 circle clockwise from +z, so what is behind the camera is not drawn
//   "coin"        gold coin 0.8 m across with a raised rim and a star, standing upright facing z, centred
//   "carglow"     a 1 x 1 light facing -z, drawn in the renderer's colour (brake and reversing
//                 lights); "carhalo" the soft glow round such a light, added to what is behind it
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
// A lamp on the back of a car: the middle of its lens and its size, facing -z.
struct CarLamp {
    Vec3 centre;
    float width, height;
};
struct CarGeometry {
    float length, width, height, wheelBase;
    float wheelRadius, wheelWidth;
    std::array<Vec3, 4> wheels; // front left, front right, rear left, rear right
    std::array<CarLamp, 2> brakeLamps, reverseLamps; // left, right
};
inline constexpr std::array<const char*, 4> kWheelNames = {"wheelFL", "wheelFR", "wheelRL", "wheelRR"};

// The skyline rings stand on and beyond a circle of this radius (metres, at scale 1) about their
// origin; inside it they leave the ground open for a lot.
inline constexpr float kSkylineRadius = 100.0f;
inline constexpr size_t kSkylineSectors = 8;

// "car0".."car4"; null for any other name.
const CarGeometry* carGeometry(std::string_view meshName);

} // namespace kb
