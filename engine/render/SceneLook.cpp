/*
 * Ties each light and weather setting to a string key through a chained builder; the defaults stay
 * with the members in the header, and a further setting needs its own entry here to be described.
 */
#include "SceneLook.h"

namespace kb {

void SceneLook::describe(ClassBuilder<SceneLook>& c) {
    c.field("sunDirection", &SceneLook::sunDirection)
        .field("sunColor", &SceneLook::sunColor)
        .field("skyAmbient", &SceneLook::skyAmbient)
        .field("groundAmbient", &SceneLook::groundAmbient)
        .field("zenith", &SceneLook::zenith)
        .field("horizon", &SceneLook::horizon)
        .field("fogDensity", &SceneLook::fogDensity)
        .field("sunDisc", &SceneLook::sunDisc)
        .field("lampColor", &SceneLook::lampColor)
        .field("lampGlow", &SceneLook::lampGlow)
        .field("wetness", &SceneLook::wetness)
        .field("snow", &SceneLook::snow)
        .field("stars", &SceneLook::stars);
}

} // namespace kb
