/*
 * Fills an Api table by looking up each listed function by name, then uses the fresh pointers to
 * learn which context is running. A GL context must be current when load() is called, because it
 * calls GetString itself.
 */
#include "GlApi.h"

#include <cstring>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace kb::gl {

bool load(Api& api, GetProcAddress getProc, std::string& error) {
    if (!getProc) {
        error = "no GL function loader";
        return false;
    }
// For Clear this looks up "glClear". The return leaves load() itself, with the entries before the
// missing one already set.
#define KB_GL_LOAD(type, name)                                                                                 \
    api.name = reinterpret_cast<type>(getProc("gl" #name));                                                    \
    if (!api.name) {                                                                                           \
        error = "the GL function gl" #name " is missing";                                                      \
        return false;                                                                                          \
    }
    KB_GL_FUNCTIONS(KB_GL_LOAD)
#undef KB_GL_LOAD
    const char* v = reinterpret_cast<const char*>(api.GetString(GL_VERSION));
    const char* r = reinterpret_cast<const char*>(api.GetString(GL_RENDERER));
    // GetString can return null, which std::string must not be built from.
    api.version = v ? v : "";
    api.renderer = r ? r : "";
#ifdef __EMSCRIPTEN__
    // A browser calls every WebGL "WebKit WebGL"; the device behind it shows only through this
    // extension, where the browser tells it at all (Chromium without a GPU: "... SwiftShader ...").
    char unmasked[256] = {};
    EM_ASM({
        var gl = (typeof GLctx !== 'undefined' && GLctx) || Module.ctx;
        var ext = gl && gl.getExtension('WEBGL_debug_renderer_info');
        var name = ext ? gl.getParameter(ext.UNMASKED_RENDERER_WEBGL) : '';
        if (typeof name === 'string') stringToUTF8(name, $0, $1);
    }, unmasked, static_cast<int>(sizeof unmasked));
    // Without the extension the buffer stays empty and the general name is kept.
    if (unmasked[0]) api.renderer = unmasked;
#endif
    // ES contexts put "OpenGL ES" in their version string; anything else, even an empty string,
    // counts as desktop.
    api.desktop = api.version.find("OpenGL ES") == std::string::npos;
    return true;
}

} // namespace kb::gl
