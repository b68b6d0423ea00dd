#include "GameTypes.h"

#include "engine/audio/AudioSource.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/EventSystem.h"
#include "game/ads/AdsDemoScript.h"
#include "game/decor/DecorTypes.h"
#include "game/level/LevelTypes.h"
#include "game/level/maps/LevelSceneGenerator.h"
#include "game/menu/MenuTypes.h"
#include "game/selection/SelectionTypes.h"
#include "game/services/ServicesTypes.h"
#include "vehicle/Vehicle.h"

#include <mutex>

namespace kb::game {

namespace {
void registerAll() {
    registerUiTypes();
    registerAudioTypes();
    registerRenderTypes();
    registerPhysicsTypes();
    vehicle::registerVehicleTypes();
    registerAdsTypes();
    registerServicesTypes();
    registerDecorTypes();
    registerMenuTypes();
    registerSelectionTypes();
    registerLevelTypes();
    registerLevelGenerator();
}
} // namespace

void registerGameplayTypes() {
    // Once per process: later calls (from another thread too) find everything there and change nothing.
    static std::once_flag once;
    std::call_once(once, registerAll);
}

} // namespace kb::game
