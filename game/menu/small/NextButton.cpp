#include "NextButton.h"

#include "game/state/GameState.h"

namespace kb::game {

bool NextButton::onLastLevel() { return prefs().getInt(state::kLevel) == state::kLastLevel; }

// The clear screen is shown by a timer, and this component's start comes in the frame after: left
// to start alone, the last level's screen would be drawn, and could be pressed, with the button up
// for one frame. The level a gameplay scene plays is known when the scene is built, so the button
// goes then, long before its screen can show.
void NextButton::awake() {
    if (onLastLevel() && NExtbtn) NExtbtn->setActive(false);
}

void NextButton::start() {
    if (!onLastLevel()) return;
    if (NExtbtn) NExtbtn->setActive(false);
    else logWarning("NextButton on '" + gameObject().name() + "' has no NExtbtn to hide");
}

void NextButton::describe(ClassBuilder<NextButton>& c) { c.field("NExtbtn", &NextButton::NExtbtn); }

} // namespace kb::game
