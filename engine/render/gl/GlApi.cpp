#include "GlApi.h"

#include <cstring>

namespace kb::gl {

bool load(Api& api, GetProcAddress getProc, std::string& error) {
    if (!getProc) {
        error = "no GL function loader";
        return false;
    }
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
    api.version = v ? v : "";
    api.renderer = r ? r : "";
    api.desktop = api.version.find("OpenGL ES") == std::string::npos;
    return true;
}

} // namespace kb::gl
