/*
 * Hands both menu components to the engine's class registry, splash first.
 */
#include "MenuTypes.h"

#include "MenuController.h"
#include "SceneLoad.h"

namespace kb::game {

void registerMenuTypes() {
    registerClass<SceneLoad>("SceneLoad");
    registerClass<MenuController>("MenuController");
}

} // namespace kb::game
