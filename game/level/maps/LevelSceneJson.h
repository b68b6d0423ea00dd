#pragma once
// Small builders of the JSON a level object is described in, shared by the level generator and
// the lot's dressing. Positions and sizes are world metres in the level object's frame; the
// object is built at 1/0.7 of them and scaled by 0.7 when the level starts.
#include "LevelGeometry.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

namespace kb::game::scenejson {

using nlohmann::json;

// World metres to the level object's units before its 0.7 scale, rounded for readable files.
inline double u(float metres) { return std::round(static_cast<double>(metres / LevelGeometry::kLevelScale) * 1e4) / 1e4; }
inline json vec(float x, float y, float z) { return json::array({u(x), u(y), u(z)}); }
inline double degrees(float radians) {
    double d = std::round(static_cast<double>(radians) * 180.0 / 3.14159265358979323846 * 1e3) / 1e3;
    return d < 0 ? d + 360 : d;
}

inline json collider(float sx, float sy, float sz, float cx, float cy, float cz, bool trigger) {
    return {{"type", "BoxCollider"},
            {"fields", {{"size", vec(sx, sy, sz)}, {"center", vec(cx, cy, cz)}, {"isTrigger", trigger}}}};
}
inline json renderer(const char* mesh, const char* colour) {
    return {{"type", "MeshRenderer"}, {"fields", {{"mesh", mesh}, {"color", colour}}}};
}
// A mesh at (x, y, z) metres in its parent, its own size times (sx, sy, sz) in the world. The level
// object's 0.7 is taken out of the scale like everything else, so a factor of 1 shows the mesh at
// its design size.
inline json meshObject(const std::string& name, const char* mesh, const char* colour, float x, float y, float z, float sx,
                       float sy, float sz) {
    return {{"name", name}, {"position", vec(x, y, z)}, {"scale", vec(sx, sy, sz)}, {"components", json::array({renderer(mesh, colour)})}};
}

} // namespace kb::game::scenejson
