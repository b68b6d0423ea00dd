/*
 * Turns a press on a car button into a stored car number and a scene load. The saved level is read
 * once, at start, and settles `levelname`; the car handlers then all go through play(), which
 * takes that name as it stands. A level saved after start therefore does not alter where the
 * buttons lead.
 */
#include "MenusScript.h"

#include "game/state/GameState.h"

namespace kb::game {

void MenusScript::start() {
    level = prefs().getInt(state::kLevel);
    log("leve" + std::to_string(level));
    LevelCheck();
}

// Works from the `level` field and not from the store, so start() fills the field first. Level 7
// gives "7"; 0 or 16 leaves the name untouched.
void MenusScript::LevelCheck() {
    if (level >= 1 && level <= 15) levelname = std::to_string(level);
}

void MenusScript::play(int32_t car) {
    // Stored before the load is requested, so the scene that follows can already read the choice.
    prefs().setInt(state::kCar, car);
    loadScene(levelname);
}

// Only the first and the eleventh car say where they go.
void MenusScript::car1() {
    log(levelname);
    play(1);
}
void MenusScript::car2() { play(2); }
void MenusScript::car3() { play(3); }
void MenusScript::car4() { play(4); }
void MenusScript::car5() { play(5); }
void MenusScript::car6() { play(6); }
void MenusScript::car7() { play(7); }
void MenusScript::car8() { play(8); }
void MenusScript::car9() { play(9); }
void MenusScript::car10() { play(10); }
void MenusScript::car11() {
    log(levelname);
    play(11);
}
void MenusScript::car12() { play(12); }

void MenusScript::describe(ClassBuilder<MenusScript>& c) {
    c.field("level", &MenusScript::level).field("levelname", &MenusScript::levelname);
    c.method("LevelCheck", &MenusScript::LevelCheck)
        .method("car1", &MenusScript::car1)
        .method("car2", &MenusScript::car2)
        .method("car3", &MenusScript::car3)
        .method("car4", &MenusScript::car4)
        .method("car5", &MenusScript::car5)
        .method("car6", &MenusScript::car6)
        .method("car7", &MenusScript::car7)
        .method("car8", &MenusScript::car8)
        .method("car9", &MenusScript::car9)
        .method("car10", &MenusScript::car10)
        .method("car11", &MenusScript::car11)
        .method("car12", &MenusScript::car12);
}

} // namespace kb::game
