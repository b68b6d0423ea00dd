#include "LevelTypes.h"

#include "DemoLevel.h"
#include "GearIndicator.h"
#include "LoadRestart.h"
#include "LoadingTime.h"
#include "finishscript.h"

namespace kb::game {

void registerLevelTypes() {
    registerClass<finishscript>("finishscript");
    registerClass<LoadRestart>("LoadRestart");
    registerClass<LoadingTime>("LoadingTime");
    registerClass<DemoLevel>("DemoLevel");
    registerClass<GearIndicator>("GearIndicator");
}

} // namespace kb::game
