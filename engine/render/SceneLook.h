#pragma once
// How a scene is lit and what weather it has: the sun (or moon), the sky's gradient and the fog
// that melts the far ground into it, the lamps, rain and snow. The renderer uses the first active
// SceneLook it finds; without one it lights the scene with these defaults under a sky made from
// the camera's clear colour.
#include "engine/core/GameObject.h"

namespace kb {

class SceneLook : public Component {
public:
    // Towards the sun, or the moon at night (need not be of unit length).
    Vec3 sunDirection{-0.6f, 0.74f, -0.22f};
    Color sunColor{1.0f, 0.95f, 0.86f, 1};
    // Light from the sky above and from the ground below.
    Color skyAmbient{0.43f, 0.5f, 0.62f, 1};
    Color groundAmbient{0.27f, 0.25f, 0.22f, 1};
    // The sky overhead and at the horizon. The fog is the horizon's colour, so nothing far off
    // ever stands out against the sky.
    Color zenith{0.33f, 0.54f, 0.86f, 1};
    Color horizon{0.71f, 0.82f, 0.95f, 1};
    float fogDensity = 0.0035f;
    // The sun's disc and the glow round it in the sky: 1 clear, 0 overcast.
    float sunDisc = 1;
    // What glowing parts (lamp lenses, lit windows) shine with, and how much: 0 by day, 1 at night.
    Color lampColor{1.0f, 0.82f, 0.55f, 1};
    float lampGlow = 0;
    // 0..1: a dark wet sheen on the weathered surfaces (rain), snow on what faces up, stars.
    float wetness = 0;
    float snow = 0;
    float stars = 0;

    static void describe(ClassBuilder<SceneLook>& c);
};

} // namespace kb
