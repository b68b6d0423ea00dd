/*
 * Advances a counter on each update() and, once it gets to 100, queues OneTimeRun() by name.
 * start() finds the controller and clears both the count and the `onetime` latch, without which
 * every later frame would queue another call.
 */
#include "LoadingTime.h"

#include "finishscript.h"

#include "engine/ui/Text.h"

namespace kb::game {

void LoadingTime::start() {
    finishscriptCode = gameObject().engine().findObjectOfType<finishscript>();
    LoadingPlus = 0;
    onetime = false;
}

void LoadingTime::update() {
    // A step per frame, not per second: with Speed 0.5 the count reaches 100 on the 200th update.
    LoadingPlus += Speed;
    temp = roundToEven(LoadingPlus);
    if (LoadingPlus >= 100 && !onetime) {
        invoke("OneTimeRun", 0.1f);
        onetime = true;
    }
    if (LoadingText) LoadingText->text = std::to_string(temp);
}

void LoadingTime::OneTimeRun() {
    if (finishscriptCode) finishscriptCode->FailedCanvasShow();
    else logWarning("LoadingTime: no level controller to show the fail screen");
}

void LoadingTime::describe(ClassBuilder<LoadingTime>& c) {
    c.field("finishscriptCode", &LoadingTime::finishscriptCode)
        .field("LoadingPlus", &LoadingTime::LoadingPlus)
        .field("Speed", &LoadingTime::Speed)
        .field("onetime", &LoadingTime::onetime)
        .field("LoadingText", &LoadingTime::LoadingText)
        .field("temp", &LoadingTime::temp);
    c.method("OneTimeRun", &LoadingTime::OneTimeRun);
}

} // namespace kb::game
