// kerbloom: the game, and its command-line tools.
#include "AttractMode.h"
#include "FrameStats.h"
#include "GameSetup.h"
#include "LayoutDump.h"
#include "LevelsCheck.h"
#include "Options.h"
#include "PrefsTool.h"
#include "ScriptPlayer.h"
#include "WindowOptions.h"

#include "engine/core/Log.h"
#include "engine/platform/Clipboard.h"
#include "engine/platform/DesktopPlatform.h"
#include "bridges/SdkOverlay.h"
#include "bridges/VehicleBridge.h"
#include "engine/prefs/DataDir.h"
#include "sdk/AndroidBridge.h"
#include "sdk/PushCommand.h"
#include "sdk/SdkRuntime.h"
#include "sdk/SimulatedAdNetwork.h"
#include "game/level/AutopilotDriver.h"
#include "game/state/GameState.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>

using namespace kb;

namespace {

// Writes every log line as it is, one a line.
class LogFile {
public:
    explicit LogFile(std::FILE* f, bool owned) : m_file(f), m_owned(owned) {
        m_sink = addLogSink([this](std::string_view line) {
            std::fwrite(line.data(), 1, line.size(), m_file);
            std::fputc('\n', m_file);
            // Errors reach the file at once, so a crash right after still shows them.
            if (line.rfind("error: ", 0) == 0) std::fflush(m_file);
        });
    }
    ~LogFile() {
        removeLogSink(m_sink);
        std::fflush(m_file);
        if (m_owned) std::fclose(m_file);
    }

private:
    std::FILE* m_file;
    bool m_owned;
    int m_sink;
};

// The text of a script file; a folder, a FIFO or anything else that is not a file is refused, never
// played as an empty script.
std::optional<std::string> readScriptFile(const std::string& path, std::string& error) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        error = "cannot read the script " + path + ": no such file";
        return std::nullopt;
    }
    if (!std::filesystem::is_regular_file(status)) {
        error = "the script " + path + " is not a file";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in.is_open() || in.bad()) {
        error = "cannot read the script " + path;
        return std::nullopt;
    }
    return text;
}

int runGame(const app::Options& options) {
    std::string error;
    std::optional<std::vector<app::ScriptAction>> actions;
    if (!options.scriptFile.empty()) {
        auto text = readScriptFile(options.scriptFile, error);
        if (!text) {
            std::cerr << "kerbloom: " << error << "\n";
            return 2;
        }
        actions = app::parseScript(*text, error);
        if (!actions) {
            std::cerr << "kerbloom: " << options.scriptFile << ": " << error << "\n";
            return 2;
        }
    }

    std::unique_ptr<LogFile> logFile;
    if (!options.logFile.empty()) {
        std::FILE* f = std::fopen(options.logFile.c_str(), "w");
        if (!f) {
            std::cerr << "kerbloom: cannot write the log file " << options.logFile << "\n";
            return 2;
        }
        logFile = std::make_unique<LogFile>(f, true);
    } else if (options.headless) {
        logFile = std::make_unique<LogFile>(stdout, false);
    }

    auto engine = app::makeHeadlessGame(options, error);
    if (!engine) {
        std::cerr << "kerbloom: " << error << "\n";
        return 2;
    }
    if (actions) engine->addSystem(std::make_unique<app::ScriptPlayer>(*engine, std::move(*actions)));
    if (options.autopilot) {
        engine->addSystem(std::make_unique<app::AttractMode>(*engine));
        game::installAutopilot(*engine);
    }
    std::string first = options.startScene.empty() ? std::string(state::kSplash) : options.startScene;

    // A window when asked for one; a hidden one for a headless screenshot. No window to be had:
    // say why and play on headless, never a bare crash.
    std::unique_ptr<DesktopPlatform> platform;
    if (!options.headless || !options.screenshot.empty()) {
        DesktopOptions d = app::windowOptions(options);
        if (options.headless) {
            if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        } else if (auto* sdkRuntime = sdk::SdkRuntime::of(*engine)) {
            // A full-screen ad takes the screen as its own activity does on a phone: the game waits.
            app::holdGameUnderFullScreenAds(d, *sdkRuntime);
        }
        platform = DesktopPlatform::create(*engine, d, error);
        // The share intent's text goes where the player can paste it (the share overlay says so).
        if (platform) {
            sdk::AndroidBridge::setShareHandler(*engine, [](const sdk::ShareRecord& r) { setClipboardText(r.text); });
            // On screen: the controls of the chosen scheme, wheels that steer and roll, and the ads,
            // toasts and share sheet as overlays the player closes, watches or skips.
            installVehicleBridge(*engine);
            SdkOverlay::install(*engine);
        }
        if (!platform) {
            if (options.headless) {
                std::cerr << "kerbloom: cannot render the screenshot: " << error << "\n";
                return 1;
            }
            std::cerr << "kerbloom: no window (" << error << "); playing headless instead\n";
            // Nobody is there to close an ad: the simulated viewer does it, and the network fills as
            // it does headless.
            if (auto* sdkRuntime = sdk::SdkRuntime::of(*engine)) {
                sdkRuntime->ads().setSimulatedViewer(true);
                sdkRuntime->ads().setInterstitialPacing(std::nullopt);
            }
            if (!logFile) logFile = std::make_unique<LogFile>(stdout, false);
        }
    }
    // In a window frames come at the wall clock's pace anyway: the autopilot's plans are handed over
    // as soon as they are ready. Headless frames (or drawn offscreen for a screenshot) keep the
    // schedule that plays the same on every machine.
    if (platform && !options.headless)
        if (auto* driver = game::AutopilotDriver::of(*engine)) driver->setDelivery(game::autopilot::PlanDelivery::WhenReady);
    if (!options.layoutFile.empty()) {
        DesktopPlatform* shown = platform.get();
        const int w = options.width, h = options.height;
        engine->addSystem(std::make_unique<app::LayoutDump>(*engine, options.layoutFile, options.layoutFrames,
                                                            [shown, w, h](int& outW, int& outH) {
                                                                outW = shown ? shown->drawableWidth() : w;
                                                                outH = shown ? shown->drawableHeight() : h;
                                                            }));
    }
    if (!engine->loadSceneNow(first)) {
        std::cerr << "kerbloom: cannot start: the scene '" << first << "' did not load (see the log)\n";
        return 2;
    }
    std::unique_ptr<app::FrameStats> stats;
    if (options.stats) {
        std::function<bool()> planning;
        if (auto* driver = game::AutopilotDriver::of(*engine))
            planning = [driver] { return driver->planning() || (driver->pilot() && driver->pilot()->planning()); };
        stats = std::make_unique<app::FrameStats>(*engine, std::move(planning));
    }
    int status = 0;
    if (platform) {
        status = platform->runLoop(*engine);
    } else {
        while (!engine->quitRequested() && (options.frames < 0 || engine->frameCount() < options.frames)) engine->step();
    }
    if (!options.screenshot.empty() && engine->frameCount() < options.screenshotFrame) {
        // The game quit before the frame came: say so rather than end as if the PNG were written.
        std::cerr << "kerbloom: the game ended after frame " << engine->frameCount() << ", before frame "
                  << options.screenshotFrame << ": no screenshot written to " << options.screenshot << "\n";
        status = 1;
    }
    const std::string report = stats ? stats->report() : std::string();
    stats.reset();
    engine.reset(); // saves the store
    platform.reset();
    if (!report.empty()) std::fputs(report.c_str(), stdout);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
#ifndef __EMSCRIPTEN__
    // The command-line tools are the desktop's: the page is the game alone, and a phone does not
    // download their code.
    const std::string tool = args.empty() ? std::string() : args[0];
    const std::vector<std::string> rest = args.empty() ? args : std::vector<std::string>(args.begin() + 1, args.end());
    if (tool == "prefs") {
        if (app::helpRequested(rest, {"--data-dir"})) {
            std::cout << app::prefsUsage();
            return 0;
        }
        return app::runPrefsTool(rest);
    }
    if (tool == "levels") return app::runLevelsTool(rest);
    if (tool == "push") {
        if (app::helpRequested(rest, {"--body", "--data", "--button", "--click", "--data-dir"})) {
            std::cout << sdk::pushUsage();
            return 0;
        }
        std::vector<std::string> pushArgs;
        std::string dataDir;
        for (size_t i = 0; i < rest.size(); ++i) {
            if (rest[i] == "--data-dir" && i + 1 < rest.size()) dataDir = rest[++i];
            else pushArgs.push_back(rest[i]);
        }
        return sdk::pushCommand(pushArgs, dataDir.empty() ? defaultDataDir() : dataDir);
    }
#endif
    std::string error;
    auto options = app::parseOptions(args, error);
    if (!options) {
        std::cerr << "kerbloom: " << error << "\n" << app::usage();
        return 2;
    }
    if (options->help) {
        std::cout << app::usage();
        return 0;
    }
    return runGame(*options);
}
