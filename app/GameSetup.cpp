#include "GameSetup.h"

#include "ScriptPlayer.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/prefs/DataDir.h"
#include "engine/prefs/FilePrefStore.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/EventSystem.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/platform/Download.h"
#include "vehicle/Vehicle.h"
#include "game/ads/AdsDemoScript.h"
#include "game/decor/DecorTypes.h"
#include "game/level/LevelTypes.h"
#include "game/level/maps/LevelSceneGenerator.h"
#include "game/menu/MenuTypes.h"
#include "game/selection/SelectionTypes.h"
#include "game/services/ServicesTypes.h"
#include "sdk/SdkConfig.h"
#include "sdk/SdkRuntime.h"

#include <filesystem>

namespace kb::app {

void registerAllTypes() {
    registerUiTypes();
    registerAudioTypes();
    registerRenderTypes();
    registerPhysicsTypes();
    vehicle::registerVehicleTypes();
    game::registerAdsTypes();
    game::registerServicesTypes();
    game::registerDecorTypes();
    game::registerMenuTypes();
    game::registerSelectionTypes();
    game::registerLevelTypes();
    game::registerLevelGenerator();
}

std::string contentDir(const Options& options) {
    if (!options.contentDir.empty()) return options.contentDir;
    // Next to the executable first (an installed game), then the source tree it was built from.
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        auto beside = exe.parent_path() / "content";
        if (std::filesystem::is_directory(beside / "scenes", ec)) return beside.string();
    }
    return KB_CONTENT_DIR_DEFAULT;
}

std::unique_ptr<Engine> makeHeadlessGame(const Options& options, std::string& error) {
    registerAllTypes();
    EngineConfig cfg;
    cfg.contentDir = contentDir(options);
    cfg.headless = options.headless;
    if (!std::filesystem::is_directory(cfg.contentDir + "/scenes")) {
        error = "the game's content is missing: no scenes in " + cfg.contentDir;
        return nullptr;
    }
    if (options.headless) {
        // A headless run never reaches out: runtime textures fall back to what the game ships.
        DownloadOptions offline;
        offline.offline = true;
        Download::setDefaults(offline);
    }
    auto engine = std::make_unique<Engine>(cfg);
    std::string dataDir = options.dataDir.empty() ? defaultDataDir() : options.dataDir;
    engine->setPrefs(openPrefStore(dataDir));
    sdk::SdkConfig sdkConfig;
    sdkConfig.dataDir = dataDir;
    sdkConfig.headless = options.headless;
    // In a window the player closes, watches or skips the ads; headless or in the attract mode, the
    // simulated viewer does.
    sdkConfig.simulatedViewer = options.headless || options.autopilot;
    sdkConfig.adFill = sdk::parseFillMode(options.ads).value_or(sdk::FillMode::Watch);
    sdk::installSdk(*engine, sdkConfig);
    installPhysics(*engine);
    return engine;
}

} // namespace kb::app
