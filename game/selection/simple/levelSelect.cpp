/*
 * Writes the chosen level number straight to the preferences and keeps no copy in the component.
 * The level handlers differ only in the number they pass to choose(), so the last press before
 * next() decides.
 */
#include "levelSelect.h"

#include "game/state/GameState.h"

namespace kb::game {

void levelSelect::choose(int32_t level) { prefs().setInt(state::kLevel, level); }

// Replaces whatever level was stored before, so going on through next() without a press means
// level 1.
void levelSelect::start() { choose(1); }
void levelSelect::level1() { choose(1); }
void levelSelect::level2() { choose(2); }
void levelSelect::level3() { choose(3); }
void levelSelect::level4() { choose(4); }
void levelSelect::level5() { choose(5); }
void levelSelect::level6() { choose(6); }
void levelSelect::level7() { choose(7); }
void levelSelect::level8() { choose(8); }
void levelSelect::level9() { choose(9); }
void levelSelect::next() { loadScene("garage"); }

void levelSelect::describe(ClassBuilder<levelSelect>& c) {
    c.method("level1", &levelSelect::level1)
        .method("level2", &levelSelect::level2)
        .method("level3", &levelSelect::level3)
        .method("level4", &levelSelect::level4)
        .method("level5", &levelSelect::level5)
        .method("level6", &levelSelect::level6)
        .method("level7", &levelSelect::level7)
        .method("level8", &levelSelect::level8)
        .method("level9", &levelSelect::level9)
        .method("next", &levelSelect::next);
}

} // namespace kb::game
