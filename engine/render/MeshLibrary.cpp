/*
 * Builds the named meshes in code and hands them out by name. The first lookup builds the whole
 * set into one map that lives until the program ends; later lookups just read it. Cars come from a
 * table of dimensions, which feeds both the visible body and the wheel and lamp positions given to
 * callers, so the two stay in step. Throughout, +z is the front of a car and y = 0 the ground.
 * Details laid over a surface stand a few millimetres or centimetres proud of it, so that the two
 * don't flicker against each other.
 */
#include "MeshLibrary.h"

#include "SceneryMeshes.h"

#include <map>
#include <memory>

namespace kb {

namespace {

// Dimensions of one car, filled by position in the table below, so reordering the fields means
// reordering every row. Window positions are measured inwards from the car's ends: with L = 4 and
// wsBase = 1.15 the windscreen starts at z = 2 - 1.15 = 0.85.
struct CarStyle {
    float L, W, H, wheelBase, wheelR, wheelW;
    float belt;              // top of the lower body
    float wsBase, wsTop;     // windscreen bottom and top, distance from the nose
    float rearBottom, rearTop; // rear window bottom and top, distance from the tail
    Paint paint;
    int kind; // 0 hatch, 1 mini, 2 sedan, 3 cruiser, 4 pickup
};

// Bodies sized like the vehicle package's five cars (tests check they agree).
const std::array<CarStyle, 5> kCars = {{
    {4.0f, 1.75f, 1.45f, 2.55f, 0.31f, 0.22f, 0.86f, 1.15f, 1.85f, 0.2f, 0.42f, {0.86f, 0.16f, 0.14f, true}, 0},
    {3.6f, 1.60f, 1.45f, 2.35f, 0.28f, 0.20f, 0.82f, 0.85f, 1.35f, 0.18f, 0.3f, {1.0f, 0.78f, 0.12f, true}, 1},
    {4.4f, 1.80f, 1.40f, 2.75f, 0.32f, 0.23f, 0.82f, 1.4f, 2.05f, 0.9f, 1.4f, {0.16f, 0.4f, 0.88f, true}, 2},
    {4.8f, 1.95f, 1.70f, 2.90f, 0.38f, 0.27f, 1.02f, 1.25f, 1.8f, 0.15f, 0.28f, {0.16f, 0.5f, 0.32f, true}, 3},
    {5.2f, 2.00f, 1.80f, 3.20f, 0.40f, 0.28f, 1.05f, 1.5f, 2.0f, 2.2f, 2.2f, {0.95f, 0.48f, 0.12f, true}, 4},
}};

// The rear lamps, as buildCar puts them: the red lamps out at the corners, the white reversing
// lamps just inboard of them.
constexpr float kBrakeOuter = 0.1f, kBrakeInner = 0.4f, kReverseInner = 0.52f;
// Both are depths below the belt, so kLampLow, the larger, is the bottom edge. buildCar() and
// geometryOf() use the same values, which keeps separately drawn lamps on top of the modelled
// ones.
constexpr float kLampLow = 0.3f, kLampHigh = 0.16f; // below the belt line

CarGeometry geometryOf(const CarStyle& s) {
    CarGeometry g{s.L, s.W, s.H, s.wheelBase, s.wheelR, s.wheelW, {}, {}, {}};
    // Sets the wheel's outer face 4 cm beyond the body side: for the first car 0.875 - 0.11 + 0.04
    // = 0.805, with the face at 0.915 against a body side of 0.875.
    float x = s.W * 0.5f - s.wheelW * 0.5f + 0.04f;
    // Order: front -x, front +x, rear -x, rear +x. The centres are one wheel radius up, so the
    // tyres touch y = 0.
    g.wheels = {Vec3{-x, s.wheelR, s.wheelBase * 0.5f}, Vec3{x, s.wheelR, s.wheelBase * 0.5f},
                Vec3{-x, s.wheelR, -s.wheelBase * 0.5f}, Vec3{x, s.wheelR, -s.wheelBase * 0.5f}};
    // Centre and height of the lamp strip, 0.23 below the belt and 0.14 high. z lies 4 mm behind
    // the modelled lamps, which stand out 8 mm, so something drawn there isn't hidden by them.
    const float hw = s.W * 0.5f, y = s.belt - (kLampLow + kLampHigh) / 2, h = kLampLow - kLampHigh, z = -s.L / 2 - 0.012f;
    for (int side = 0; side < 2; ++side) {
        float sign = side == 0 ? -1.0f : 1.0f;
        // The centre is midway between the lamp's two edges: for the first car 0.875 - 0.25 =
        // 0.625 from the middle, 0.3 wide. Index 0 is the -x side.
        g.brakeLamps[static_cast<size_t>(side)] = {{sign * (hw - (kBrakeOuter + kBrakeInner) / 2), y, z}, kBrakeInner - kBrakeOuter, h};
        g.reverseLamps[static_cast<size_t>(side)] = {{sign * (hw - (kBrakeInner + kReverseInner) / 2), y, z}, kReverseInner - kBrakeInner, h};
    }
    return g;
}

// Stacks the body from the ground up, each part changing the builder's paint before it is added.
// Wheels are not included; their places come from geometryOf().
MeshData buildCar(const CarStyle& s) {
    MeshBuilder b;
    const float L = s.L, hw = s.W * 0.5f, clr = s.wheelR * 0.55f, belt = s.belt, roofY = s.H - 0.07f;
    // Lower body.
    b.setPaint(s.paint);
    // Side profile as (z, y) points from the underside round the nose, over the top and down the
    // tail. The body narrows by 4 cm a side up to the belt, and the cabin starts 2 cm further in.
    b.extrudeX({{-L / 2 + 0.1f, clr}, {L / 2 - 0.1f, clr}, {L / 2, clr + 0.15f}, {L / 2 - 0.05f, belt - 0.1f},
                {L / 2 - 0.35f, belt}, {-L / 2 + 0.2f, belt}, {-L / 2, belt - 0.15f}, {-L / 2, clr + 0.12f}},
               hw, hw - 0.04f, clr, belt);
    // Turns distances from the nose and tail into z: F and R are front and rear window, B and T
    // bottom and top.
    const float zFB = L / 2 - s.wsBase, zFT = L / 2 - s.wsTop, zRB = -L / 2 + s.rearBottom, zRT = -L / 2 + s.rearTop;
    // Glass cabin.
    b.fixed(0.15f, 0.2f, 0.27f);
    b.extrudeX({{zRB, belt}, {zFB, belt}, {zFT, roofY}, {zRT, roofY}}, hw - 0.06f, hw - 0.22f, belt, roofY);
    // Roof and pillars.
    if (s.kind == 1) b.fixed(0.96f, 0.96f, 0.94f);
    else b.setPaint(s.paint);
    // The roof reaches 3 cm past the glass at both ends and is 2 cm wider per side at its lower
    // edge, so it covers the top of the windows.
    b.extrudeX({{zRT - 0.03f, roofY}, {zFT + 0.03f, roofY}, {zFT - 0.03f, s.H}, {zRT + 0.03f, s.H}}, hw - 0.2f, hw - 0.25f,
               roofY, s.H);
    // Needed again because the two-tone roof of kind 1 leaves a fixed colour set.
    b.setPaint(s.paint);
    if (s.kind != 4) {
        // The middle pillar runs from halfway along the cabin's foot to halfway along its top, so
        // it leans with the windows. It is 1 cm wider per side than the glass, so it shows on the
        // outside.
        float mid = (zFB + zRB) * 0.5f, t = (zFT + zRT) * 0.5f;
        b.extrudeX({{mid - 0.07f, belt}, {mid + 0.07f, belt}, {t + 0.07f, roofY}, {t - 0.07f, roofY}}, hw - 0.05f, hw - 0.21f, belt,
                   roofY);
    }
    // Pickup bed: side walls, front wall, tailgate, floor.
    if (s.kind == 4) {
        // The bed ends 5 cm behind the cab. For the pickup in the table it runs from z = -2.56 to
        // -0.45, with side walls up to y = 1.35.
        float z0 = -L / 2 + 0.04f, z1 = zRB - 0.05f, top = belt + 0.3f;
        b.box({-hw + 0.02f, belt - 0.02f, z0}, {-hw + 0.1f, top, z1});
        b.box({hw - 0.1f, belt - 0.02f, z0}, {hw - 0.02f, top, z1});
        b.box({-hw + 0.02f, belt - 0.02f, z1 - 0.08f}, {hw - 0.02f, top + 0.05f, z1});
        b.box({-hw + 0.02f, belt - 0.02f, z0}, {hw - 0.02f, top - 0.02f, z0 + 0.08f});
        b.fixed(0.12f, 0.12f, 0.13f);
        // The floor's top is 2 cm above the belt, so the dark liner covers the painted deck of the
        // lower body.
        b.box({-hw + 0.1f, belt - 0.01f, z0 + 0.08f}, {hw - 0.1f, belt + 0.02f, z1 - 0.08f});
    }
    // Roof rails.
    if (s.kind == 3) {
        b.fixed(0.12f, 0.12f, 0.13f);
        for (float side : {-1.0f, 1.0f})
            b.box({side * (hw - 0.34f) - 0.03f, s.H, zRT + 0.1f}, {side * (hw - 0.34f) + 0.03f, s.H + 0.07f, zFT - 0.1f});
    }
    // Lights, grille, bumpers.
    b.fixed(1.0f, 0.96f, 0.75f);
    for (float side : {-1.0f, 1.0f}) {
        // On the -x side the mirrored edges swap order, so min and max put them right for box(),
        // which needs its low corner first.
        float xa = side * (hw - 0.42f), xb = side * (hw - 0.12f);
        b.box({std::min(xa, xb), belt - 0.26f, L / 2 - 0.06f}, {std::max(xa, xb), belt - 0.13f, L / 2 + 0.008f});
    }
    b.fixed(0.85f, 0.08f, 0.08f);
    for (float side : {-1.0f, 1.0f}) {
        // These edges must match the brake lamps in geometryOf(), which is why they use the shared
        // constants.
        float xa = side * (hw - kBrakeInner), xb = side * (hw - kBrakeOuter);
        b.box({std::min(xa, xb), belt - kLampLow, -L / 2 - 0.008f}, {std::max(xa, xb), belt - kLampHigh, -L / 2 + 0.06f});
    }
    b.fixed(0.82f, 0.82f, 0.8f);
    for (float side : {-1.0f, 1.0f}) {
        float xa = side * (hw - kReverseInner), xb = side * (hw - kBrakeInner);
        b.box({std::min(xa, xb), belt - kLampLow, -L / 2 - 0.008f}, {std::max(xa, xb), belt - kLampHigh, -L / 2 + 0.06f});
    }
    b.fixed(0.13f, 0.13f, 0.15f);
    // Stands out 4 mm against the headlamps' 8 mm and stops 8 cm short of them on each side.
    b.box({-hw + 0.5f, belt - 0.3f, L / 2 - 0.04f}, {hw - 0.5f, belt - 0.15f, L / 2 + 0.004f});
    b.box({-hw - 0.01f, clr - 0.02f, L / 2 - 0.16f}, {hw + 0.01f, clr + 0.17f, L / 2 + 0.04f});
    b.box({-hw - 0.01f, clr - 0.02f, -L / 2 - 0.04f}, {hw + 0.01f, clr + 0.17f, -L / 2 + 0.16f});
    return b.build();
}

// A wheel of diameter 1 and width 1 along x, meant to be scaled: (0.22, 0.62, 0.62) makes the
// first car's. Tyre, rim, spots and hub have growing half lengths (0.5, 0.52, 0.53, 0.55), so each
// shows in front of the one before, on both sides.
MeshData buildWheel() {
    MeshBuilder b;
    b.fixed(0.1f, 0.1f, 0.11f);
    b.cylinder({0, 0, 0}, 'x', 0.5f, 0.5f, 0.5f, 14);
    b.fixed(0.78f, 0.8f, 0.84f);
    b.cylinder({0, 0, 0}, 'x', 0.3f, 0.3f, 0.52f, 14);
    b.fixed(0.25f, 0.26f, 0.28f);
    for (int i = 0; i < 5; ++i) {
        // Five spots 72 degrees apart at radius 0.17. With their own radius of 0.06 they cover
        // 0.11 to 0.23, inside the rim's 0.3.
        float a = static_cast<float>(i) * 72.0f * kDegToRad;
        b.cylinder({0, 0.17f * std::cos(a), 0.17f * std::sin(a)}, 'x', 0.06f, 0.06f, 0.53f, 6);
    }
    b.fixed(0.55f, 0.56f, 0.6f);
    b.cylinder({0, 0, 0}, 'x', 0.07f, 0.07f, 0.55f, 8);
    return b.build();
}

MeshData buildBarrier() {
    MeshBuilder b;
    std::vector<Vec2> profile = {{-0.3f, 0}, {0.3f, 0}, {0.3f, 0.15f}, {0.15f, 0.35f}, {0.12f, 0.9f}, {-0.12f, 0.9f},
                                 {-0.15f, 0.35f}, {-0.3f, 0.15f}};
    for (int i = 0; i < 6; ++i) {
        if (i % 2 == 0) b.painted(0.85f, 0.12f, 0.1f);
        else b.fixed(0.95f, 0.95f, 0.93f);
        // One block in six bands: the ends are closed, the joins between bands are not.
        b.extrudeX(profile, 0.25f, 0.25f, 0, 0.9f, -1.25f + 0.5f * static_cast<float>(i), i == 0, i == 5);
    }
    MeshData d = b.build();
    // The shadow only needs the outline: one piece instead of six bands.
    MeshBuilder s;
    // A half width of 1.5 spans the same 3 units as the six bands. It takes 28 triangles (16
    // sides, 12 caps) where the visible mesh has 96 + 12 = 108.
    s.extrudeX(profile, 1.5f, 1.5f, 0, 0.9f);
    d.shadow = std::make_shared<const MeshData>(s.build());
    return d;
}

MeshData buildCone() {
    MeshBuilder b;
    b.fixed(0.12f, 0.12f, 0.13f);
    b.box({-0.22f, 0, -0.22f}, {0.22f, 0.04f, 0.22f});
    // Straight taper from 0.17 at y = 0.04, the top of the base plate, to 0.035 at y = 0.75.
    // Neighbouring pieces ask for the radius at the same height, so the stripes join without a
    // step.
    auto radius = [](float y) { return 0.17f + (0.035f - 0.17f) * (y - 0.04f) / 0.71f; };
    auto piece = [&](float y0, float y1) {
        // Just the top piece passes the 0.7 test and gets caps; the open ends of the others are
        // covered by their neighbours or the base.
        b.cylinder({0, (y0 + y1) * 0.5f, 0}, 'y', radius(y0), radius(y1), (y1 - y0) * 0.5f, 10, y1 > 0.7f);
    };
    b.painted(1.0f, 0.45f, 0.08f);
    piece(0.04f, 0.33f);
    b.fixed(0.96f, 0.96f, 0.94f);
    piece(0.33f, 0.47f);
    b.painted(1.0f, 0.45f, 0.08f);
    piece(0.47f, 0.75f);
    return b.build();
}

MeshData buildFuelCan() {
    MeshBuilder b;
    b.painted(0.85f, 0.12f, 0.1f);
    b.box({-0.22f, 0, -0.1f}, {0.22f, 0.52f, 0.1f});
    b.fixed(0.95f, 0.9f, 0.82f);
    b.box({-0.18f, 0.2f, -0.105f}, {0.18f, 0.3f, 0.105f});
    b.fixed(0.15f, 0.15f, 0.16f);
    b.box({-0.17f, 0.52f, -0.03f}, {0.04f, 0.6f, 0.03f});
    b.fixed(0.95f, 0.8f, 0.15f);
    b.cylinder({0.14f, 0.59f, 0}, 'y', 0.045f, 0.035f, 0.07f, 8);
    return b.build();
}

MeshData buildGatePost() {
    MeshBuilder b;
    b.fixed(0.15f, 0.15f, 0.17f);
    b.box({-0.3f, 0, -0.3f}, {0.3f, 0.1f, 0.3f});
    for (int i = 0; i < 6; ++i) {
        if (i % 2 == 0) b.painted(1.0f, 0.75f, 0.1f);
        else b.fixed(0.1f, 0.1f, 0.11f);
        // Six bands of 0.48 from y = 0.1 end at 2.98, where the cap begins. A change to the band
        // height or count has to move the cap too.
        float y0 = 0.1f + 0.48f * static_cast<float>(i);
        b.box({-0.15f, y0, -0.15f}, {0.15f, y0 + 0.48f, 0.15f});
    }
    b.fixed(0.95f, 0.95f, 0.95f);
    b.box({-0.19f, 2.98f, -0.19f}, {0.19f, 3.06f, 0.19f});
    return b.build();
}

MeshData buildGateBanner() {
    MeshBuilder b;
    b.painted(0.15f, 0.45f, 0.95f);
    b.box({-3, -0.4f, -0.05f}, {3, 0.4f, 0.05f});
    b.fixed(0.97f, 0.97f, 0.97f);
    b.box({-3.01f, 0.3f, -0.06f}, {3.01f, 0.4f, 0.06f});
    b.box({-3.01f, -0.4f, -0.06f}, {3.01f, -0.3f, 0.06f});
    // A chequered finish strip in the middle.
    for (int i = 0; i < 12; ++i) {
        float x0 = -1.2f + 0.2f * static_cast<float>(i);
        // White blocks alternate between the lower and upper half of the strip, and the banner's
        // own colour forms the other squares. Twelve blocks of 0.2 run from -1.2 to 1.2.
        float y0 = (i % 2 == 0) ? -0.1f : 0.0f;
        b.box({x0, y0, -0.055f}, {x0 + 0.2f, y0 + 0.1f, 0.055f});
    }
    return b.build();
}

MeshData buildShowroom() {
    MeshBuilder b;
    b.fixed(0.22f, 0.23f, 0.27f);
    b.disc({0, 0, 0}, 14, 40);
    b.painted(0.12f, 0.13f, 0.16f);
    b.cylinder({0, 0.15f, 0}, 'y', 3.6f, 3.6f, 0.15f, 36);
    b.fixed(0.35f, 0.85f, 1.0f);
    // A band around the podium's rim, 3 cm wider than it and just below its top at y = 0.3. It has
    // no caps, since nothing but its side is meant to show.
    b.cylinder({0, 0.27f, 0}, 'y', 3.63f, 3.63f, 0.025f, 36, false);
    b.fixed(0.82f, 0.84f, 0.88f);
    // The wall leaves a 60 degree opening centred on -z. The light strips below sit 5 cm nearer
    // the middle, in front of it.
    b.arcWall({0, 0, 0}, 11, 0, 7, -150, 150, 30, true);
    b.fixed(0.97f, 0.98f, 1.0f);
    b.arcWall({0, 0, 0}, 10.95f, 3.0f, 3.12f, -150, 150, 30, true);
    b.arcWall({0, 0, 0}, 10.95f, 5.2f, 5.32f, -150, 150, 30, true);
    return b.build();
}

std::map<std::string, std::unique_ptr<MeshData>, std::less<>> buildAll() {
    std::map<std::string, std::unique_ptr<MeshData>, std::less<>> m;
    // Moves the mesh into the map under its name. A repeated name replaces the earlier mesh
    // without warning.
    auto put = [&](const char* name, MeshData d) { m[name] = std::make_unique<MeshData>(std::move(d)); };
    {
        MeshBuilder b;
        b.painted(0.95f, 0.95f, 0.92f);
        // A unit square to be scaled to size. It lies at 0.012, the bay at 0.015 and the bay's
        // outline from 0.016 up, so overlapping ground marks keep a fixed order.
        b.quad({-0.5f, 0.012f, -0.5f}, {0.5f, 0.012f, -0.5f}, {0.5f, 0.012f, 0.5f}, {-0.5f, 0.012f, 0.5f}, {0, 1, 0});
        put("marking", b.build());
    }
    put("barrier", buildBarrier());
    put("cone", buildCone());
    put("fuelcan", buildFuelCan());
    put("gatepost", buildGatePost());
    put("gatebanner", buildGateBanner());
    {
        MeshBuilder b;
        b.painted(0.25f, 0.75f, 0.4f);
        b.quad({-1.5f, 0.015f, -3}, {1.5f, 0.015f, -3}, {1.5f, 0.015f, 3}, {-1.5f, 0.015f, 3}, {0, 1, 0});
        put("bay", b.build());
    }
    {
        MeshBuilder b;
        b.painted(0.96f, 0.96f, 0.96f);
        b.box({-1.5f, 0.016f, -3}, {-1.38f, 0.03f, 3});
        b.box({1.38f, 0.016f, -3}, {1.5f, 0.03f, 3});
        // The closed end lies at +z and -z stays open. It runs between the inner edges of the side
        // lines, so no two boxes overlap.
        b.box({-1.38f, 0.016f, 2.88f}, {1.38f, 0.03f, 3});
        put("bayoutline", b.build());
    }
    {
        MeshBuilder b;
        b.painted(0.8f, 0.8f, 0.8f);
        b.box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
        put("box", b.build());
    }
    {
        MeshBuilder b;
        b.painted(0.8f, 0.8f, 0.8f);
        // Diameter 1 but 2 tall, since the argument is half the length; a scale meant for the unit
        // box gives twice the height here. The beacon below has the same shape.
        b.cylinder({0, 0, 0}, 'y', 0.5f, 0.5f, 1.0f, 16);
        put("cylinder", b.build());
    }
    // The bay's beacon: light rather than lit, so it reads in its own colour by night, in fog and
    // in the shade of the walls alike.
    {
        MeshBuilder b;
        b.painted(1, 1, 1);
        b.box({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
        MeshData light = b.build();
        light.emissive = true;
        put("beacon_box", std::move(light));
    }
    {
        MeshBuilder b;
        b.painted(1, 1, 1);
        b.cylinder({0, 0, 0}, 'y', 0.5f, 0.5f, 1.0f, 16);
        MeshData light = b.build();
        light.emissive = true;
        put("beacon_cylinder", std::move(light));
    }
    {
        MeshBuilder b;
        b.painted(0.8f, 0.8f, 0.8f);
        b.sphere({0, 0, 0}, 0.5f, 8, 12);
        put("sphere", b.build());
    }
    // Names the cars by their table index, "car0" to "car4", which is the form carGeometry() takes
    // apart.
    for (size_t i = 0; i < kCars.size(); ++i) put(("car" + std::to_string(i)).c_str(), buildCar(kCars[i]));
    put("wheel", buildWheel());
    put("showroom", buildShowroom());
    {
        MeshBuilder b;
        b.painted(0.1f, 0.11f, 0.13f);
        b.disc({0, 0, 0}, 0.5f, 40);
        put("mirrorfloor", b.build());
    }
    buildSceneryMeshes(put);
    // Has to follow buildSceneryMeshes(): at() throws for a missing name, and "ground" is not
    // among the meshes put above.
    for (const char* f : {"ground", "marking", "bay", "bayoutline", "mirrorfloor"}) m.at(f)->flat = true;
    return m;
}

const std::map<std::string, std::unique_ptr<MeshData>, std::less<>>& library() {
    // Built on the first call, once even if several threads arrive together. The map isn't changed
    // afterwards, so pointers from find() stay valid until the program ends.
    static const auto lib = buildAll();
    return lib;
}

} // namespace

// Returns null for an unknown name. The map's transparent comparison looks up the string_view
// directly, without making a string.
const MeshData* MeshLibrary::find(std::string_view name) {
    auto& lib = library();
    auto it = lib.find(name);
    return it == lib.end() ? nullptr : it->second.get();
}

const std::vector<std::string>& MeshLibrary::names() {
    // Follows the map's order, so the names come sorted. The first call builds the whole library
    // if nothing has yet.
    static const std::vector<std::string> n = [] {
        std::vector<std::string> v;
        for (auto& [name, mesh] : library()) v.push_back(name);
        return v;
    }();
    return n;
}

// Works from the table alone and doesn't build any mesh. Null for a name that isn't a table car; a
// result points into a static array and stays valid.
const CarGeometry* carGeometry(std::string_view meshName) {
    static const std::array<CarGeometry, 5> geoms = [] {
        std::array<CarGeometry, 5> g{};
        for (size_t i = 0; i < kCars.size(); ++i) g[i] = geometryOf(kCars[i]);
        return g;
    }();
    if (meshName.size() != 4 || meshName.substr(0, 3) != "car") return nullptr;
    // One digit is read, so the length test above rejects "car10", and "car7" or "carx" fall
    // outside the range below. More than ten cars would need a different parse.
    int idx = meshName[3] - '0';
    if (idx < 0 || idx >= static_cast<int>(geoms.size())) return nullptr;
    return &geoms[static_cast<size_t>(idx)];
}

} // namespace kb
