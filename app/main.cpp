// kerbloom: the game, and its command-line tools.
#include "AttractMode.h"
#include "GameSetup.h"
#include "LevelsCheck.h"
#include "Options.h"
#include "PrefsTool.h"
#include "ScriptPlayer.h"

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
#include <fstream>
#include <iostream>
#include <sstream>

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

int runGame(const app::Options& options) {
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

    std::string error;
    auto engine = app::makeHeadlessGame(options, error);
    if (!engine) {
        std::cerr << "kerbloom: " << error << "\n";
        return 2;
    }
    if (!options.scriptFile.empty()) {
        std::ifstream in(options.scriptFile);
        if (!in) {
            std::cerr << "kerbloom: cannot read the script " << options.scriptFile << "\n";
            return 2;
        }
        std::stringstream ss;
        ss << in.rdbuf();
        auto actions = app::parseScript(ss.str(), error);
        if (!actions) {
            std::cerr << "kerbloom: " << options.scriptFile << ": " << error << "\n";
            return 2;
        }
        engine->addSystem(std::make_unique<app::ScriptPlayer>(*engine, std::move(*actions)));
    }
    if (options.autopilot) {
        engine->addSystem(std::make_unique<app::AttractMode>(*engine));
        game::installAutopilot(*engine);
    }
    std::string first = options.startScene.empty() ? std::string(state::kSplash) : options.startScene;

    // A window when asked for one; a hidden one for a headless screenshot. No window to be had:
    // say why and play on headless, never a bare crash.
    std::unique_ptr<DesktopPlatform> platform;
    if (!options.headless || !options.screenshot.empty()) {
        DesktopOptions d;
        d.width = options.width;
        d.height = options.height;
        d.screenshotPath = options.screenshot;
        d.screenshotFrame = options.screenshotFrame;
        d.maxFrames = options.frames;
        if (options.headless) {
            d.hidden = true;
            d.audio = false;
            d.vsync = false;
            // Headless frames are exactly 1/60 s, drawn or not.
            auto ticks = std::make_shared<int64_t>(0);
            d.clock = [ticks] { return static_cast<double>((*ticks)++) / 60.0; };
            if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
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
            // Nobody is there to close an ad: the simulated viewer does it.
            if (auto* sdkRuntime = sdk::SdkRuntime::of(*engine)) sdkRuntime->ads().setSimulatedViewer(true);
            if (!logFile) logFile = std::make_unique<LogFile>(stdout, false);
        }
    }
    // In a window frames follow the clock anyway: the autopilot's plans are handed over as soon as
    // they are ready. Fixed-step frames (headless, or drawn offscreen for a screenshot) keep the
    // schedule that plays the same on every machine.
    if (platform && !options.headless)
        if (auto* driver = game::AutopilotDriver::of(*engine)) driver->setDelivery(game::autopilot::PlanDelivery::WhenReady);
    if (!engine->loadSceneNow(first)) {
        std::cerr << "kerbloom: cannot start: the scene '" << first << "' did not load (see the log)\n";
        return 2;
    }
    int status = 0;
    if (platform) {
        status = platform->runLoop(*engine);
    } else {
        while (!engine->quitRequested() && (options.frames < 0 || engine->frameCount() < options.frames)) engine->step();
    }
    engine.reset(); // saves the store
    platform.reset();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!args.empty() && args[0] == "prefs") return app::runPrefsTool({args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "levels") return app::runLevelsTool({args.begin() + 1, args.end()});
    if (!args.empty() && args[0] == "push") {
        std::vector<std::string> rest;
        std::string dataDir;
        for (size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--data-dir" && i + 1 < args.size()) dataDir = args[++i];
            else rest.push_back(args[i]);
        }
        return sdk::pushCommand(rest, dataDir.empty() ? defaultDataDir() : dataDir);
    }
    if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
        std::cout << app::usage();
        return 0;
    }
    std::string error;
    auto options = app::parseOptions(args, error);
    if (!options) {
        std::cerr << "kerbloom: " << error << "\n" << app::usage();
        return 2;
    }
    return runGame(*options);
}
