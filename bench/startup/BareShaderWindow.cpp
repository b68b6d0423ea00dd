// The least a program that draws with a shader can do to show its first frame: the window and
// GLES 3 context of BareWindow.cpp, then one small program (a vertex and a fragment shader of a
// line each) drawing one quad over the clear, one present. On a software GL (Mesa's llvmpipe) a
// shader's first draw compiles it to machine code, which the bare clear never pays for; every
// frame the game draws (its UI is textured quads) pays it once.
#define GL_GLES_PROTOTYPES 0
#include <GLES3/gl3.h>
#include "BareContext.h"

#include <cstdio>
#include <initializer_list>
#include <utility>

namespace {
template <class F> F load(const char* name) { return reinterpret_cast<F>(SDL_GL_GetProcAddress(name)); }

const char* kVertex = "#version 300 es\n"
                      "void main() { vec2 p = vec2(float(gl_VertexID % 2), float(gl_VertexID / 2));"
                      " gl_Position = vec4(p * 1.5 - 0.75, 0.0, 1.0); }\n";
const char* kFragment = "#version 300 es\nprecision mediump float;\nout vec4 colour;\n"
                        "void main() { colour = vec4(gl_FragCoord.xy / vec2(1280.0, 720.0), 0.5, 1.0); }\n";
} // namespace

int main(int, char**) {
    BareContext bare;
    if (!openBareContext("bare shader window", bare)) return 1;
    auto createShader = load<PFNGLCREATESHADERPROC>("glCreateShader");
    auto shaderSource = load<PFNGLSHADERSOURCEPROC>("glShaderSource");
    auto compileShader = load<PFNGLCOMPILESHADERPROC>("glCompileShader");
    auto createProgram = load<PFNGLCREATEPROGRAMPROC>("glCreateProgram");
    auto attachShader = load<PFNGLATTACHSHADERPROC>("glAttachShader");
    auto linkProgram = load<PFNGLLINKPROGRAMPROC>("glLinkProgram");
    auto getProgramiv = load<PFNGLGETPROGRAMIVPROC>("glGetProgramiv");
    auto useProgram = load<PFNGLUSEPROGRAMPROC>("glUseProgram");
    auto genVertexArrays = load<PFNGLGENVERTEXARRAYSPROC>("glGenVertexArrays");
    auto bindVertexArray = load<PFNGLBINDVERTEXARRAYPROC>("glBindVertexArray");
    auto drawArrays = load<PFNGLDRAWARRAYSPROC>("glDrawArrays");
    auto clearColor = load<PFNGLCLEARCOLORPROC>("glClearColor");
    auto clear = load<PFNGLCLEARPROC>("glClear");
    if (!createShader || !linkProgram || !drawArrays || !clear) {
        std::fprintf(stderr, "bare shader window: GL functions missing\n");
        return 1;
    }
    GLuint program = createProgram();
    for (auto [type, source] : {std::pair{GLenum(GL_VERTEX_SHADER), kVertex}, std::pair{GLenum(GL_FRAGMENT_SHADER), kFragment}}) {
        GLuint shader = createShader(type);
        shaderSource(shader, 1, &source, nullptr);
        compileShader(shader);
        attachShader(program, shader);
    }
    linkProgram(program);
    GLint linked = 0;
    getProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        std::fprintf(stderr, "bare shader window: the program does not link\n");
        return 1;
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    GLuint vao = 0;
    genVertexArrays(1, &vao);
    bindVertexArray(vao);
    clearColor(0.45f, 0.62f, 0.8f, 1.0f);
    clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    useProgram(program);
    drawArrays(GL_TRIANGLE_STRIP, 0, 4);
    SDL_GL_SwapWindow(bare.window);
    closeBareContext(bare);
    return 0;
}
