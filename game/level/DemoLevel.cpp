/*
 * Builds its scene once, in start, from two saved numbers, the level and the car: each picks a
 * template from its list, and the copy is switched on and placed. The level comes before the car
 * because the car is put at the spawn point found by tag. The stepping methods only rewrite the
 * saved level number and its label, so the level on show stays until the scene loads again and
 * start reads the number afresh.
 */
#include "DemoLevel.h"

#include "game/state/GameState.h"

#include "engine/ui/Text.h"

namespace kb::game {

namespace {
// Null stands for an index outside the list as well as for an empty slot, so callers need a single
// test.
const GameObject* entry(const std::vector<Ref<GameObject>>& list, int64_t i) {
    return i >= 0 && i < static_cast<int64_t>(list.size()) ? list[static_cast<size_t>(i)].get() : nullptr;
}
const GameObject* firstEntry(const std::vector<Ref<GameObject>>& list) {
    for (auto& r : list)
        if (r) return r.get();
    return nullptr;
}
} // namespace

void DemoLevel::start() {
    eng().setTimeScale(1);
    int32_t level = eng().prefs().getInt(state::kLevel);
    const GameObject* tmpl = entry(AllLevels, level);
    if (!tmpl) {
        tmpl = firstEntry(AllLevels);
        log("DemoLevel: no level template " + std::to_string(level) + "; showing " +
            (tmpl ? "'" + tmpl->name() + "'" : std::string("nothing")));
    }
    if (tmpl) {
        LevelObj = eng().instantiate(*tmpl, Vec3{}, Quat{});
        // The templates wait switched off, so that only the copy's spawn point is found.
        LevelObj->setActive(true);
        // Set before the spawn point's position is read below, so the car lands in the shrunken
        // level: a point 10 units from the level's origin ends up 6 units from it.
        LevelObj->transform().setLocalScale({0.6f, 0.6f, 0.6f});
    }
    SpwnPoint = eng().findWithTag("Spawn_Point");
    eng().setTimeScale(1);

    car = eng().prefs().getInt(state::kCar);
    const GameObject* model = entry(Cars, car);
    if (!model) {
        log("DemoLevel: no car model " + std::to_string(car) + " in Cars; spawning car 0");
        // Only the field falls back to 0; the saved car number keeps its value.
        car = 0;
        model = entry(Cars, 0);
    }
    if (model) {
        Vec3 at = SpwnPoint ? SpwnPoint->transform().position() : Vec3{};
        Quat turn = SpwnPoint ? SpwnPoint->transform().rotation() : Quat{};
        PlayerCar = eng().instantiate(*model, at, turn);
        PlayerCar->setActive(true);
        PlayerCar->transform().setPosition(at + Vec3{0, 1, 0});
    }
    showLevelNumber();
}

void DemoLevel::showLevelNumber() {
    if (Levelno) Levelno->text = std::to_string(eng().prefs().getInt(state::kLevel));
}

void DemoLevel::LEvelPlus() {
    PrefStore& store = eng().prefs();
    int32_t level = store.getInt(state::kLevel);
    // The length of AllLevels sets no limit here: a number stepped past either end is saved and
    // shown, and the next start falls back to the first filled slot.
    store.setInt(state::kLevel, state::saturatingAdd(level, 1));
    showLevelNumber();
}

void DemoLevel::LEvelMinus() {
    PrefStore& store = eng().prefs();
    int32_t level = store.getInt(state::kLevel);
    store.setInt(state::kLevel, state::saturatingAdd(level, -1));
    showLevelNumber();
}

void DemoLevel::Restart() { eng().loadScene(eng().activeSceneName()); }

void DemoLevel::GoToMenu() { eng().loadScene(std::string(state::kMainMenu)); }

void DemoLevel::onDestroy() { eng().setTimeScale(1); }

void DemoLevel::describe(ClassBuilder<DemoLevel>& c) {
    c.field("LevelObj", &DemoLevel::LevelObj)
        .field("Levelno", &DemoLevel::Levelno)
        .field("PlayerCar", &DemoLevel::PlayerCar)
        .field("AllLevels", &DemoLevel::AllLevels)
        .field("SpwnPoint", &DemoLevel::SpwnPoint)
        .field("car", &DemoLevel::car)
        .field("Cars", &DemoLevel::Cars);
    c.method("LEvelPlus", &DemoLevel::LEvelPlus)
        .method("LEvelMinus", &DemoLevel::LEvelMinus)
        .method("Restart", &DemoLevel::Restart)
        .method("GoToMenu", &DemoLevel::GoToMenu);
}

} // namespace kb::game
