/*
 * Compiles and links shader pairs, either at once through build() or on first need through
 * define() and ready(). use() and uniform() both go through ready(), so whichever comes first
 * triggers the delayed build. A deferred build is tried once; after a failure the id stays 0 and
 * later calls return quickly.
 */
#include "GlProgram.h"

#include "engine/core/Log.h"

#include <vector>

namespace kb::gl {

std::string shaderHeader(const Api& api) {
    if (api.desktop) return "#version 330 core\n";
    // #version must be the first line of the source. ES has no default precision for
    // sampler2DShadow, nor for float in fragment shaders, so they are set here.
    return "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2DShadow;\n";
}

namespace {
GLuint compile(Api& gl, GLenum type, const std::string& src, std::string& error) {
    GLuint s = gl.CreateShader(type);
    const char* p = src.c_str();
    gl.ShaderSource(s, 1, &p, nullptr);
    gl.CompileShader(s);
    GLint ok = 0;
    gl.GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        gl.GetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // At least one zeroed byte, so data() is a valid empty string when the driver gives no
        // log.
        std::vector<char> log(static_cast<size_t>(len > 1 ? len : 1));
        gl.GetShaderInfoLog(s, len, nullptr, log.data());
        error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log.data();
        gl.DeleteShader(s);
        return 0;
    }
    return s;
}
} // namespace

bool Program::build(Api& api, const std::string& header, const char* vs, const char* fs, std::string& error) {
    m_api = &api;
    GLuint v = compile(api, GL_VERTEX_SHADER, header + vs, error);
    if (!v) return false;
    GLuint f = compile(api, GL_FRAGMENT_SHADER, header + fs, error);
    if (!f) {
        api.DeleteShader(v);
        return false;
    }
    m_id = api.CreateProgram();
    api.AttachShader(m_id, v);
    api.AttachShader(m_id, f);
    api.LinkProgram(m_id);
    // An attached shader is only marked for deletion here; GL frees it once the program no longer
    // holds it.
    api.DeleteShader(v);
    api.DeleteShader(f);
    GLint ok = 0;
    api.GetProgramiv(m_id, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        api.GetProgramiv(m_id, GL_INFO_LOG_LENGTH, &len);
        std::vector<char> log(static_cast<size_t>(len > 1 ? len : 1));
        api.GetProgramInfoLog(m_id, len, nullptr, log.data());
        error = std::string("link: ") + log.data();
        api.DeleteProgram(m_id);
        m_id = 0;
        return false;
    }
    return true;
}

void Program::define(Api& api, std::string header, const char* vertex, const char* fragment, std::string name) {
    m_api = &api;
    // Header and name are moved in, but the two sources stay plain pointers and must remain valid
    // until the program is built.
    m_pending = std::make_unique<Pending>(Pending{std::move(header), std::move(name), vertex, fragment});
}

bool Program::ready() {
    if (m_id) return true;
    if (!m_pending || m_failed) return false;
    std::string error;
    // Taking the pending data out frees it after this single attempt.
    auto p = std::move(m_pending);
    if (!build(*m_api, p->header, p->vertex, p->fragment, error)) {
        m_failed = true;
        logError("the " + p->name + " shaders do not build (" + error + "); what they draw is left out");
        return false;
    }
    return true;
}

void Program::use() {
    // On failure the id is 0, so the next line unbinds any program.
    ready();
    m_api->UseProgram(m_id);
}

GLint Program::uniform(const char* name) {
    // GL silently ignores uniform values set at location -1.
    if (!ready()) return -1;
    auto it = m_uniforms.find(name);
    if (it != m_uniforms.end()) return it->second;
    GLint loc = m_api->GetUniformLocation(m_id, name);
    // A name the program lacks is stored as -1 too, so it is not looked up again.
    m_uniforms.emplace(name, loc);
    return loc;
}

Program::~Program() {
    // Needs the context to be current; after abandon() the id is 0 and GL is not called.
    if (m_id && m_api) m_api->DeleteProgram(m_id);
}

} // namespace kb::gl
