#pragma once
// The UI object that holds an engine's current selection, and the one path every press takes:
// a player's click, a --script line and a test all end up in click().
#include "engine/core/GameObject.h"

namespace kb {

class EventSystem {
public:
    static GameObject* currentSelected(Engine& engine);
    static void setSelected(Engine& engine, GameObject* obj);
    // Presses the Button or flips the Toggle on `obj` (which then holds its engine's selection).
    // False when there is none, or it is hidden or not interactable (a player could not press it
    // either), or when its scene is being left: once a scene change has been asked for, only
    // objects that survive scene loads take presses.
    static bool click(GameObject& obj);
    // A key press in `engine`: "return" presses the selected button; any key presses the topmost
    // visible, interactable button whose hotkey it is. Keys belong to the topmost panel: a panel
    // that takes the pointer over the whole screen (a dialog's dim, a loading screen) hides the
    // buttons drawn under it from keys as it does from the pointer. False when nothing took the key.
    static bool pressKey(Engine& engine, const std::string& key);
};

// Registers the UI component classes.
void registerUiTypes();

} // namespace kb
