#include "LevelTypes.h"

#include "DemoLevel.h"
#include "LoadRestart.h"
#include "LoadingTime.h"
#include "finishscript.h"

namespace kb::game {

void registerLevelTypes() {
    registerClass<finishscript>("finishscript");
    registerClass<LoadRestart>("LoadRestart");
    registerClass<LoadingTime>("LoadingTime");
    registerClass<DemoLevel>("DemoLevel");
}

} // namespace kb::game
