#include "LevelTypes.h"

#include "DemoLevel.h"
#include "GearIndicator.h"
#include "FuelGaugeColour.h"
#include "LevelResult.h"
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
    registerClass<LevelResult>("LevelResult");
    registerClass<FuelGaugeColour>("FuelGaugeColour");
}

} // namespace kb::game
