#pragma once
// The command line of the game itself (not of its tools).
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kb::app {

struct Options {
    bool headless = false;
    int64_t frames = -1; // -1: until quit
    std::string dataDir; // empty: the user's data dir
    std::string logFile; // empty: stdout when headless, none in a window
    std::string scriptFile;
    bool autopilot = false;
    std::string ads; // --ads: watch, skip, fail or none; empty: the network's default fill (watch, paced in a window)
    std::string screenshot;
    int64_t screenshotFrame = -1;
    std::string contentDir;
    std::string startScene;
    int width = 1280, height = 720;
    bool stats = false; // --stats: frame and scene-load times at exit (FrameStats.h)
    bool help = false; // --help or -h: print usage() and run nothing
    std::string layoutFile;           // --layout: where things are on screen, at the frames of layoutFrames
    std::vector<int64_t> layoutFrames;
};

// Parses the game's arguments. On a bad argument returns nullopt and sets `error`.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);
std::string usage();
// "120,340" -> {120, 340}: whole numbers of at least 1 joined by commas; false on anything else.
bool parseFrameList(const std::string& text, std::vector<int64_t>& out);

// True when --help or -h stands where an option may: anywhere but as the value of one of
// `valueOptions` (so `--body -h` sends the text "-h"). Every command and tool asks this first.
bool helpRequested(const std::vector<std::string>& args, std::initializer_list<std::string_view> valueOptions);

} // namespace kb::app
