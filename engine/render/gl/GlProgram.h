#pragma once
// A linked shader program with its uniform locations looked up once by name.
#include "GlApi.h"

#include <map>
#include <memory>
#include <string>

namespace kb::gl {

class Program {
public:
    Program() = default;
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program();

    // `header` goes first (version and precision lines, defines); false with `error` set on a
    // compile or link failure.
    bool build(Api& api, const std::string& header, const char* vertex, const char* fragment, std::string& error);
    // The same, made at the first use(): a program a screen never needs is never compiled (the
    // first frame waits for none but its own). A failure then is logged once and the program
    // draws nothing.
    void define(Api& api, std::string header, const char* vertex, const char* fragment, std::string name);
    void use();
    // Built (or built now, when only defined); false when building failed.
    bool ready();
    GLint uniform(const char* name);
    GLuint id() const { return m_id; }
    // Drops the GL object without deleting it (the context is already gone).
    void abandon() { m_id = 0; }

private:
    Api* m_api = nullptr;
    GLuint m_id = 0;
    // What define() was given, until the program is built.
    struct Pending {
        std::string header, name;
        const char* vertex = nullptr;
        const char* fragment = nullptr;
    };
    std::unique_ptr<Pending> m_pending;
    bool m_failed = false;
    std::map<std::string, GLint, std::less<>> m_uniforms;
};

// The first lines of every shader for the context: GLSL ES 3.00 or GLSL 3.30 core.
std::string shaderHeader(const Api& api);

} // namespace kb::gl
