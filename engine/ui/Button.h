#pragma once
// A pressable UI element. A press (by a player, a script or a test) goes through
// EventSystem::click, which selects the button before running its calls.
#include "engine/core/GameObject.h"

namespace kb {

class Button : public Component {
public:
    bool interactable = true;
    MethodCallList onClick;
    // A key that presses this button while it is on screen ("escape", "return", "p" ...).
    std::string hotkey;
    Color normalColor{1, 1, 1, 1};
    Color disabledColor{0.6f, 0.6f, 0.6f, 0.7f};
    static void describe(ClassBuilder<Button>& c);
};

// The first visible, interactable button of `engine` (in creation order) whose onClick calls
// `method`, and, when `objectName` is given, whose object has that name: what a player looking for
// "the play button" would press, whatever the screen's layout calls it.
Button* findButtonBoundTo(Engine& engine, std::string_view method, std::string_view objectName = {});

} // namespace kb
