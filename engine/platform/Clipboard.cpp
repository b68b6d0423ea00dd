#include "Clipboard.h"

#include "engine/core/Log.h"

#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// SDL 2.26 keeps a page's clipboard text to itself; the browser's clipboard is asked directly.
EM_JS(int, kb_browser_clipboard_write, (const char* text), {
    if (!navigator.clipboard || !navigator.clipboard.writeText) return 0;
    navigator.clipboard.writeText(UTF8ToString(text)).catch(function (e) {
        console.warn('warning: the browser did not take the text for the clipboard (' + e + ')');
    });
    return 1;
});
#endif

namespace kb {

bool setClipboardText(const std::string& text) {
#ifdef __EMSCRIPTEN__
    return kb_browser_clipboard_write(text.c_str()) != 0;
#else
    if (SDL_SetClipboardText(text.c_str()) == 0) return true;
    logWarning(std::string("cannot put the text on the clipboard: ") + SDL_GetError());
    return false;
#endif
}

} // namespace kb
