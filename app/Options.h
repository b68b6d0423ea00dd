#pragma once
// The command line of the game itself (not of its tools).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kb::app {

struct Options {
    bool headless = false;
    int64_t frames = -1; // -1: until quit
    std::string dataDir; // empty: the user's data dir
    std::string logFile; // empty: stdout when headless, none in a window
    std::string scriptFile;
    bool autopilot = false;
    std::string ads = "watch";
    std::string screenshot;
    int64_t screenshotFrame = -1;
    std::string contentDir;
    std::string startScene;
    int width = 1280, height = 720;
};

// Parses the game's arguments. On a bad argument returns nullopt and sets `error`.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);
std::string usage();

} // namespace kb::app
