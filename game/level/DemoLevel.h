#pragma once
// A trimmed level controller for a scene that shows one level with the chosen car and lets the
// current level number be stepped up and down; no outcome, fuel, checkpoints or banners. Unlike
// finishscript it copies its level from a template (`AllLevels` indexed by the level number itself)
// and shows it at 0.6 scale. The new number takes effect at the next start, e.g. through Restart.
//
// Outside its limits it takes the nearest safe choice with one line: a "level" with no template
// shows the first template of the list, a "car" with no model spawns car 0.
#include "engine/core/Api.h"

#include <vector>

namespace kb {
class Text;
}

namespace kb::game {

class DemoLevel : public Component {
public:
    Ref<GameObject> LevelObj;
    Ref<Text> Levelno;
    Ref<GameObject> PlayerCar;
    std::vector<Ref<GameObject>> AllLevels;
    Ref<GameObject> SpwnPoint;
    int32_t car = 0;
    std::vector<Ref<GameObject>> Cars;

    void start() override;
    void LEvelPlus();
    void LEvelMinus();
    void Restart();
    void GoToMenu();
    void onDestroy() override;
    static void describe(ClassBuilder<DemoLevel>& c);

private:
    void showLevelNumber();
    Engine& eng() const { return gameObject().engine(); }
};

} // namespace kb::game
