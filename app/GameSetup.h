#pragma once
// Builds the game's engine: every component class registered, the systems for this kind of run
// installed, the preference store opened.
#include "Options.h"

#include "engine/core/Engine.h"

#include <memory>
#include <string>

namespace kb::app {

// Registers every component class and scene generator of the engine and the game. Idempotent.
void registerAllTypes();

// The content folder the build was made from, or what --content gave.
std::string contentDir(const Options& options);

// A headless engine with the game's systems (physics, SDKs, push inbox), a store in `dataDir`
// (empty: the user's data dir), nothing drawn.
std::unique_ptr<Engine> makeHeadlessGame(const Options& options, std::string& error);

} // namespace kb::app
