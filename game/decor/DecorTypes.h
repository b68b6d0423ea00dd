#pragma once
// Registers the scene decorations (the two rotators, the texture loader) and the small scripts that are
// built in the same library: the loading counter, the next-button hider, the time and audio restorer,
// and the two older selection controllers.
namespace kb::game {

void registerDecorTypes();

} // namespace kb::game
