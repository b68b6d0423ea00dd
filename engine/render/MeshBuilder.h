#pragma once
// Builds the low-poly meshes made in code: triangle lists (flat shading needs no shared
// vertices), each vertex with its design colour and a paint flag. Painted parts take the
// MeshRenderer's colour; the rest keep the design colour (glass, tyres, lights); glowing parts
// (lamp lenses, windows) keep theirs by day and shine with the scene's lamp light when the lamps
// are lit (SceneLook::lampGlow). Every triangle is oriented so that its normal,
// (b - a) x (c - a), points away from the shape.
#include "engine/core/Math.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kb {

struct MeshVertex {
    float x, y, z;
    float u, v;
    // Design colour, and what becomes of it: kFixedColour keeps it, kPaintedColour takes the
    // renderer's colour, anything between glows when the lamps are lit, the more the higher.
    uint8_t r, g, b, paint;
};
inline constexpr uint8_t kFixedColour = 0, kPaintedColour = 255;

// A pattern the renderer paints over a mesh in world space, so that it keeps its size in metres
// however the mesh is scaled: a ground stretched over a whole lot still has fine grain.
enum class Surface : uint8_t {
    Plain,
    Asphalt,  // fine grain and broad patches
    Concrete, // cast slabs with joints every few metres
    Sand,     // drifts and ripples
    Grass,    // mottled turf
    Water,    // dark, rippled, with the sky's sheen
    Leaves,   // a clipped hedge's leafy mottling
    Panels,   // a wall's precast panels: joints along its length
    Dashes,   // a painted line broken into dashes along its length
    Bands,    // alternating painted and white blocks along its length (a kerb)
};

struct MeshData {
    std::vector<MeshVertex> vertices; // a triangle list
    Vec3 boundsMin{}, boundsMax{};
    // Flat on the ground (ground, markings, bays): casts no shadow worth a shadow-map pass, and
    // is drawn after what stands on it so that hidden parts of it are never shaded.
    bool flat = false;
    // A simpler mesh with the same outline for the shadow map (null: the mesh itself).
    std::shared_ptr<const MeshData> shadow;
    Surface surface = Surface::Plain;
    // Light rather than lit: drawn in its own colours (times the renderer's), unshaded and casting
    // nothing (brake lights, pools of lamp light).
    bool emissive = false;
    // Added to what is behind it instead of covering it (a pool of light, a glow): drawn after
    // everything else.
    bool additive = false;
    // Takes the scene's weather (snow on what faces up, a wet sheen): the lot and its
    // surroundings, not the cars or the things to pick up.
    bool weathered = false;
    // Far off (the skyline, the ground out to the horizon): beyond every shadow and too far for
    // fine patterns, so it is drawn without them.
    bool distant = false;
    size_t triangleCount() const { return vertices.size() / 3; }
};

struct Paint {
    float r = 0.8f, g = 0.8f, b = 0.8f;
    bool paint = true; // false: keeps this colour whatever the renderer's colour
    float glow = 0;    // > 0 (with paint false): glows that much when the lamps are lit
};

class MeshBuilder {
public:
    void setPaint(Paint p) { m_paint = p; }
    // Design colour that the renderer's colour replaces.
    void painted(float r, float g, float b) { m_paint = {r, g, b, true}; }
    // Colour that stays.
    void fixed(float r, float g, float b) { m_paint = {r, g, b, false}; }
    // Colour that stays by day and glows with `strength` (0..1) when the scene's lamps are lit.
    void glowing(float r, float g, float b, float strength) { m_paint = {r, g, b, false, strength}; }

    // A triangle turned so that its normal points along `outward`.
    void tri(Vec3 a, Vec3 b, Vec3 c, Vec3 outward);
    // A triangle turned away from the point `inside`.
    void triAway(Vec3 a, Vec3 b, Vec3 c, Vec3 inside) { tri(a, b, c, (a + b + c) / 3.0f - inside); }
    void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 outward);
    // Axis-aligned box between two corners.
    void box(Vec3 lo, Vec3 hi);
    // A convex polygon given in the (z, y) plane, extruded across x. The half width can narrow
    // from `halfWidthLow` at y = yLow to `halfWidthHigh` at y = yHigh (a car's tumblehome).
    // `capLow` / `capHigh`: close the -x / +x end (off where another piece continues the shape).
    void extrudeX(const std::vector<Vec2>& zy, float halfWidthLow, float halfWidthHigh, float yLow, float yHigh,
                  float xCentre = 0, bool capLow = true, bool capHigh = true);
    // A (possibly tapered) cylinder along an axis: "y" (upright), "x" or "z". Radii at the two ends.
    void cylinder(Vec3 centre, char axis, float r0, float r1, float halfLength, int segments, bool caps = true);
    // A disc facing up (+y) or down, at `centre`.
    void disc(Vec3 centre, float radius, int segments, bool up = true);
    void sphere(Vec3 centre, float radius, int rings, int segments);
    // A ring wall (inside or outside faces) between angles a0..a1 (degrees about +y, 0 = +z).
    void arcWall(Vec3 centre, float radius, float y0, float y1, float a0, float a1, int segments, bool facingIn);
    // A flat ring (an annulus) between two radii about an axis ("x", "y" or "z"), `half` thick:
    // its inner and outer walls and both faces.
    void ring(Vec3 centre, char axis, float innerRadius, float outerRadius, float half, int segments);
    // A box turned by `yawDeg` about +y around its base centre `base` (size: x, y, z).
    void yawedBox(Vec3 base, Vec3 size, float yawDeg);
    // A flat fan on the ground facing up: one colour at the centre, one at the rim (pools of light).
    void fan(Vec3 centre, const std::vector<float>& radii, const std::vector<float>& levels, int segments);

    MeshData build() const;
    size_t vertexCount() const { return m_vertices.size(); }

private:
    void emit(Vec3 p, Vec3 n);
    Paint m_paint;
    std::vector<MeshVertex> m_vertices;
};

} // namespace kb
