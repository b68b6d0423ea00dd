#pragma once
// The player car's contact rules, on every car model. Each contact is told apart by the other
// object's tag and handed to the scene's level controller:
//   trigger entered — the debug line "TRIGERED caa…AR" for every trigger, then by tag:
//     "Finish_Point"  box collider off, clear sound, car frozen in place, DelayWithClear;
//     "coins"         pick-up effect, coin removed, ShowingLevelText, CoinSoundPlay;
//     "fUEL"          pick-up effect, can removed, fillTheFuel, CoinSoundPlay;
//     "CheckPoint"    pick-up effect, "CurrentIndex" = its name, CheckPointSavedMsgShow, "col"+name,
//                     "Respawn" = 2, checkpoint removed, CoinSoundPlay;
//   collision entered — only "Barrier": box collider off, fail sound, car frozen, then the
//     second-chance panel while "Respawn" is 2 and the fail screen otherwise.
// The pick-up effect copies `EffectPArticle` (with the template's rotation) to the picked-up
// object's position, keeps the copy in `EffectPArticleTemp`, then switches the template on.
// A car with no level controller in its scene (the demo) still logs and removes what it picks up.
#include "engine/core/Api.h"

namespace kb::game {

class finishscript;

class LoadRestart : public Component {
public:
    Ref<finishscript> FinsihScriptObject;
    Ref<GameObject> EffectPArticle;
    Ref<GameObject> EffectPArticleTemp;

    void start() override;
    void onTriggerEnter(GameObject& other) override;
    void onCollisionEnter(GameObject& other) override;
    static void describe(ClassBuilder<LoadRestart>& c);

    // The line written for every trigger the car enters.
    static const char* const kTriggerLine;

private:
    void pickUpEffect(const GameObject& picked);
    void switchOffCollider();
};

} // namespace kb::game
