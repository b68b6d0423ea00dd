#pragma once
// The system clipboard, for what the game hands the player to paste elsewhere (the share intent's
// text on a desktop and in a page). SDL's clipboard on a desktop; in a page the browser's
// (navigator.clipboard), which needs a secure page (https or localhost) and may ask the player.
#include <string>

namespace kb {

// False when no clipboard took the text; a page's answer comes later, so there it is true once the
// browser was asked (a refusal is logged as a warning then).
bool setClipboardText(const std::string& text);

} // namespace kb
