/*
 * Ties each component class of the level scenes to a string spelled exactly like its C++ name.
 * Scenes look classes up by these strings, so changing one here means changing it in the scenes
 * that use it.
 */
#include "LevelTypes.h"

#include "BayMarker.h"
#include "DemoLevel.h"
#include "GearIndicator.h"
#include "FuelGaugeColour.h"
#include "LevelIntro.h"
#include "LevelResult.h"
#include "LoadRestart.h"
#include "LoadingTime.h"
#include "Minimap.h"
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
    registerClass<BayMarker>("BayMarker");
    registerClass<LevelIntro>("LevelIntro");
    registerClass<Minimap>("Minimap");
}

} // namespace kb::game
