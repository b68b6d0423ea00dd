#pragma once
// Every component class and scene generator the game's scenes use, engine's and game's alike:
// what a real start, `kerbloom levels check`, the benchmarks and the test fixtures register before
// they make an engine. Registration is of compiled-in classes, done once at start-up; calling it
// again changes nothing.
namespace kb::game {

void registerGameplayTypes();

} // namespace kb::game
