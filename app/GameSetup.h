#pragma once
// Builds the game's engine: every component class registered, the systems for this kind of run
// installed, the preference store opened.
#include "Options.h"

#include "engine/core/Engine.h"

#include <memory>
#include <string>
#include <vector>

namespace kb::app {

// Where the game looks for its content, best first: only what --content gave when it gave one;
// else <prefix>/share/kerbloom/content for the executable in <prefix>/bin (an installed game), then
// content/ beside the executable (a game in one folder, or the build folder, which links the
// source tree's content/ there). `exe` is the executable's path; empty: unknown, nothing to search.
std::vector<std::string> contentSearchPath(const Options& options, const std::string& exe);

// This process's executable, from /proc/self/exe; empty when that cannot be read.
std::string executablePath();

struct ContentLookup {
    std::string dir;                   // the first folder searched that holds scenes; empty: none
    std::vector<std::string> searched; // every folder looked in, in order
    std::string error;                 // one line naming every folder searched, when none was found
};
ContentLookup findContent(const Options& options, const std::string& exe);

// A headless engine with the game's systems (physics, SDKs, push inbox), a store in `dataDir`
// (empty: the user's data dir), nothing drawn.
std::unique_ptr<Engine> makeHeadlessGame(const Options& options, std::string& error);

} // namespace kb::app
