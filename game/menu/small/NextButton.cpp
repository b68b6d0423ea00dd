#include "NextButton.h"

#include "game/state/GameState.h"

namespace kb::game {

void NextButton::start() {
    if (prefs().getInt(state::kLevel) != state::kLastLevel) return;
    if (NExtbtn) NExtbtn->setActive(false);
    else logWarning("NextButton on '" + gameObject().name() + "' has no NExtbtn to hide");
}

void NextButton::describe(ClassBuilder<NextButton>& c) { c.field("NExtbtn", &NextButton::NExtbtn); }

} // namespace kb::game
