/*
 * Ties component classes from the decor, menu and selection folders to string names, all in one
 * call to registerDecorTypes.
 */
#include "DecorTypes.h"

#include "PickupEffect.h"
#include "Rendeingonline.h"
#include "RoataionScript.h"
#include "csRotate.h"

#include "game/menu/small/LoadingMainScene.h"
#include "game/menu/small/NextButton.h"
#include "game/menu/small/manager.h"
#include "game/selection/simple/MenusScript.h"
#include "game/selection/simple/levelSelect.h"

namespace kb::game {

void registerDecorTypes() {
    // The name is a separate string literal, so renaming a class in C++ leaves its registered name
    // as it was.
    registerClass<RoataionScript>("RoataionScript");
    registerClass<csRotate>("csRotate");
    registerClass<Rendeingonline>("Rendeingonline");
    registerClass<PickupEffect>("PickupEffect");
    registerClass<LoadingMainScene>("LoadingMainScene");
    registerClass<NextButton>("NextButton");
    registerClass<manager>("manager");
    registerClass<levelSelect>("levelSelect");
    registerClass<MenusScript>("MenusScript");
}

} // namespace kb::game
