#include "LotLook.h"

#include <array>

namespace kb::game {

namespace {

using nlohmann::json;

struct Light {
    std::array<float, 3> sun, sunColour, skyAmbient, groundAmbient, zenith, horizon;
    float fog = 0.0035f, sunDisc = 1;
    std::array<float, 3> lampColour{1.0f, 0.82f, 0.55f};
    float lampGlow = 0, wetness = 0, snow = 0, stars = 0;
};

json colour(const std::array<float, 3>& c) { return json::array({c[0], c[1], c[2], 1}); }

json fields(const Light& l) {
    return {{"sunDirection", json::array({l.sun[0], l.sun[1], l.sun[2]})},
            {"sunColor", colour(l.sunColour)},
            {"skyAmbient", colour(l.skyAmbient)},
            {"groundAmbient", colour(l.groundAmbient)},
            {"zenith", colour(l.zenith)},
            {"horizon", colour(l.horizon)},
            {"fogDensity", l.fog},
            {"sunDisc", l.sunDisc},
            {"lampColor", colour(l.lampColour)},
            {"lampGlow", l.lampGlow},
            {"wetness", l.wetness},
            {"snow", l.snow},
            {"stars", l.stars}};
}

// One row a look. The gameplay scenes pick theirs in game/level/make_scenes.py.
const std::vector<LotLook>& table() {
    static const std::vector<LotLook> looks = {
        // The renderer's own daylight, for a level whose scene names no look.
        {"plain", json(), "ground", "#3c4148", "wall", "#9aa0a8", "hedge", "#3f6e34", "kerb", "#b4b4b0", "#e8e8e8",
         "#5a6068", false, "tree", "#4f8a3a", "field", "#6c8f4c", -0.05f, "skyline_park", "#4f8a3a", 0},
        // Early sun low over a suburb; hedges round a dark asphalt lot.
        {"morning",
         fields({{-0.72f, 0.4f, 0.56f}, {1.0f, 0.86f, 0.7f}, {0.46f, 0.52f, 0.62f}, {0.3f, 0.27f, 0.22f}, {0.35f, 0.57f, 0.88f},
                 {0.95f, 0.85f, 0.74f}, 0.004f}),
         "ground", "#454a52", "hedge", "#4f7a3a", "hedge", "#4f7a3a", "kerb", "#c8c6c0", "#f2f2ee", "#5a6068", false, "tree",
         "#5b8f3e", "field", "#6f9a4a", -0.05f, "skyline_suburb", "#5e9444", 0},
        // High sun among office towers; pale concrete, yellow paint.
        {"noon",
         fields({{0.25f, 0.95f, 0.18f}, {1.0f, 0.98f, 0.93f}, {0.45f, 0.52f, 0.62f}, {0.32f, 0.31f, 0.29f}, {0.22f, 0.48f, 0.88f},
                 {0.72f, 0.83f, 0.95f}, 0.003f}),
         "concreteground", "#9c9b96", "wall", "#b8b4aa", "hedge", "#3f6e34", "kerbstriped", "#e8c23a", "#f5d142", "#6b7077", false,
         "tree", "#4f8a3a", "yard", "#7d7d79", -0.05f, "skyline_city", "#4f8a3a", 0},
        // Packed sand and sandstone under a hot sky; dunes and mesas, palms.
        {"desert",
         fields({{-0.3f, 0.85f, -0.42f}, {1.0f, 0.93f, 0.8f}, {0.5f, 0.5f, 0.52f}, {0.42f, 0.34f, 0.24f}, {0.3f, 0.5f, 0.82f},
                 {0.9f, 0.84f, 0.72f}, 0.0045f}),
         "sandground", "#c8a878", "sandstonewall", "#d8b482", "sandstonewall", "#caa070", "kerb", "#b89a70", "#fff4dc", "#7a6a58",
         false, "palm", "#5f8a34", "sandfield", "#d9b987", -0.05f, "skyline_desert", "#5f8a34", 0},
        // The sun going down behind wooded hills; the lamps coming on.
        {"dusk",
         fields({{0.82f, 0.16f, 0.55f}, {1.0f, 0.55f, 0.3f}, {0.36f, 0.32f, 0.48f}, {0.22f, 0.17f, 0.16f}, {0.2f, 0.22f, 0.45f},
                 {0.98f, 0.58f, 0.38f}, 0.005f, 1, {1.0f, 0.78f, 0.48f}, 0.8f}),
         "ground", "#3e4047", "wall", "#9b958e", "hedge", "#3d5a34", "kerb", "#b0aaa2", "#f0ece4", "#3c3f45", true, "pine", "#2e5234",
         "field", "#4e6a3c", -0.05f, "skyline_pines", "#2d4d33", 0},
        // Rain on an industrial estate: a low grey sky, wet asphalt, the lamps on.
        {"rain",
         fields({{-0.4f, 0.8f, 0.3f}, {0.45f, 0.47f, 0.5f}, {0.5f, 0.54f, 0.6f}, {0.25f, 0.26f, 0.27f}, {0.4f, 0.43f, 0.48f},
                 {0.62f, 0.64f, 0.67f}, 0.009f, 0, {1.0f, 0.84f, 0.6f}, 0.5f, 1}),
         "ground", "#34373c", "wall", "#8b8d8f", "wall", "#7c7f82", "kerbstriped", "#d9a61e", "#e9e9e4", "#55595e", true, "bush",
         "#3f5f38", "yard", "#55575a", -0.05f, "skyline_industry", "#3f5f38", 0},
        // Fresh snow among pines under the mountains.
        {"snow",
         fields({{-0.5f, 0.55f, 0.45f}, {0.95f, 0.95f, 1.0f}, {0.55f, 0.6f, 0.7f}, {0.5f, 0.5f, 0.52f}, {0.42f, 0.58f, 0.82f},
                 {0.86f, 0.9f, 0.96f}, 0.006f, 0.7f, {1.0f, 0.82f, 0.55f}, 0, 0, 1}),
         "ground", "#7d838b", "hedge", "#3a5a3c", "hedge", "#3a5a3c", "kerb", "#9a9ea4", "#f2cc3a", "#4a4f57", false, "pine", "#2f5a3d",
         "snowfield", "#e9eef4", -0.05f, "skyline_pines", "#2f5a3d", 0},
        // A park in autumn, the low sun through turning leaves.
        {"autumn",
         fields({{-0.55f, 0.5f, -0.5f}, {1.0f, 0.84f, 0.62f}, {0.45f, 0.48f, 0.56f}, {0.32f, 0.26f, 0.2f}, {0.32f, 0.5f, 0.8f},
                 {0.92f, 0.82f, 0.66f}, 0.0045f}),
         "ground", "#43464c", "hedge", "#5d6e34", "hedge", "#6a7a36", "kerb", "#bdb8ae", "#f4f1e8", "#2f4a3a", false, "tree", "#d9822b",
         "field", "#8a8a3e", -0.05f, "skyline_park", "#d27a2a", 0},
        // A container quay by the sea.
        {"harbour",
         fields({{0.6f, 0.62f, -0.48f}, {1.0f, 0.95f, 0.86f}, {0.45f, 0.53f, 0.66f}, {0.3f, 0.31f, 0.32f}, {0.25f, 0.5f, 0.85f},
                 {0.75f, 0.86f, 0.95f}, 0.0035f}),
         "concreteground", "#8e8f8c", "wall", "#a2a7aa", "containers", "", "kerbstriped", "#e8c23a", "#f5d142", "#6b7077", false,
         "bush", "#4d7a3a", "water", "#2f5f7a", -1.6f, "skyline_harbour", "#4d7a3a", 0},
        // A roof top in the golden hour, the city's towers round it and its streets far below.
        {"rooftop",
         fields({{0.7f, 0.3f, 0.6f}, {1.0f, 0.78f, 0.52f}, {0.44f, 0.46f, 0.58f}, {0.3f, 0.26f, 0.22f}, {0.28f, 0.42f, 0.75f},
                 {0.96f, 0.76f, 0.56f}, 0.004f}),
         "concreteground", "#7f7d78", "wall", "#c9c2b4", "hedge", "#466e38", "kerbstriped", "#c8402f", "#ffffff", "#6b7077", false,
         "bush", "#4d7a3a", "yard", "#6b6b68", -36.0f, "skyline_city", "#4d7a3a", -36.0f},
        // Night in town: the lamps and the windows lit, stars over the towers.
        {"night",
         fields({{-0.35f, 0.7f, 0.5f}, {0.35f, 0.4f, 0.55f}, {0.2f, 0.23f, 0.33f}, {0.1f, 0.1f, 0.12f}, {0.02f, 0.03f, 0.08f},
                 {0.12f, 0.14f, 0.24f}, 0.006f, 0.35f, {1.0f, 0.8f, 0.5f}, 1, 0, 0, 1}),
         "ground", "#3a3d44", "wall", "#8a8c90", "hedge", "#34513a", "kerb", "#9c9ea2", "#f2f2f2", "#40444a", true, "tree", "#3d6b3f",
         "yard", "#3c3d40", -0.05f, "skyline_city", "#3d6b3f", 0},
    };
    return looks;
}

} // namespace

const LotLook& LotLooks::plain() { return table().front(); }

const LotLook* LotLooks::find(std::string_view name) {
    for (const LotLook& l : table())
        if (name == l.name) return &l;
    return nullptr;
}

std::vector<std::string> LotLooks::names() {
    std::vector<std::string> out;
    for (const LotLook& l : table()) out.emplace_back(l.name);
    return out;
}

} // namespace kb::game
