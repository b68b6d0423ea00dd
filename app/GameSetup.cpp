#include "GameSetup.h"

#include "ScriptPlayer.h"

#include "engine/core/Log.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/platform/Download.h"
#include "engine/prefs/DataDir.h"
#include "engine/prefs/FilePrefStore.h"
#include "game/GameTypes.h"
#include "sdk/SdkConfig.h"
#include "sdk/SdkRuntime.h"

#include <filesystem>

namespace kb::app {

std::vector<std::string> contentSearchPath(const Options& options, const std::string& exe) {
    // A folder named on the command line is the only one: looking further would hide its typo.
    if (!options.contentDir.empty()) return {options.contentDir};
    if (exe.empty()) return {};
    const std::filesystem::path bin = std::filesystem::path(exe).parent_path();
    // Installed: <prefix>/bin/kerbloom beside <prefix>/share/kerbloom/content (KB_CONTENT_FROM_BIN
    // is that path from bin/, as the install rules lay it out). Then a content folder beside the
    // executable: a game unpacked into one folder, or the build folder, where the build links the
    // source tree's content/.
    return {(bin / KB_CONTENT_FROM_BIN).lexically_normal().string(), (bin / "content").lexically_normal().string()};
}

std::string executablePath() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

ContentLookup findContent(const Options& options, const std::string& exe) {
    ContentLookup r;
    r.searched = contentSearchPath(options, exe);
    for (const auto& dir : r.searched) {
        std::error_code ec;
        if (std::filesystem::is_directory(std::filesystem::path(dir) / "scenes", ec)) {
            r.dir = dir;
            return r;
        }
    }
    if (r.searched.empty()) {
        r.error = "the game's content is missing: the game's own folder is unknown (/proc/self/exe cannot be read); "
                  "name the content folder with --content DIR";
        return r;
    }
    r.error = "the game's content is missing: no scenes in ";
    for (size_t i = 0; i < r.searched.size(); ++i) r.error += (i ? ", " : "") + r.searched[i];
    return r;
}

std::unique_ptr<Engine> makeHeadlessGame(const Options& options, std::string& error) {
    game::registerGameplayTypes();
    EngineConfig cfg;
    ContentLookup content = findContent(options, executablePath());
    if (content.dir.empty()) {
        error = content.error;
        return nullptr;
    }
    cfg.contentDir = content.dir;
    cfg.headless = options.headless;
    auto engine = std::make_unique<Engine>(cfg);
    // A headless run never reaches out: runtime textures fall back to what the game ships.
    if (options.headless) Download::defaults(*engine).offline = true;
    std::string dataDir = options.dataDir.empty() ? defaultDataDir() : options.dataDir;
    engine->setPrefs(openPrefStore(dataDir));
    // A save flushes to the disk: beside the frames, never inside one.
    engine->setSavesInBackground(true);
    sdk::SdkConfig sdkConfig;
    sdkConfig.dataDir = dataDir;
    sdkConfig.headless = options.headless;
    // In a window the player closes, watches or skips the ads; headless or in the attract mode, the
    // simulated viewer does.
    sdkConfig.simulatedViewer = options.headless || options.autopilot;
    sdkConfig.adFill = sdk::parseFillMode(options.ads).value_or(sdk::FillMode::Watch);
    // A player's window gets the network's default fill, paced as a publisher would pace
    // interstitials; --ads, and every headless run, fill each load as the mode says.
    if (options.ads.empty() && !options.headless) sdkConfig.interstitialPacing = sdk::InterstitialPacing{};
    sdk::installSdk(*engine, sdkConfig);
    installPhysics(*engine);
    return engine;
}

} // namespace kb::app
