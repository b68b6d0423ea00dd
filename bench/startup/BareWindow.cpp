// The least a game can do to show its first frame: SDL2 opens a 1280 x 720 window with a GLES 3.0
// context (BareContext.h: the attributes the game asks for), clears it once, presents it and quits. What the
// game's own start-up is measured against (StartupBench.cpp runs both, in turn, as whole processes).
#include "BareContext.h"

#include <cstdio>

namespace {
using ClearColorFn = void (*)(float, float, float, float);
using ClearFn = void (*)(unsigned);
constexpr unsigned kColorBufferBit = 0x00004000;
constexpr unsigned kDepthBufferBit = 0x00000100;
} // namespace

int main(int, char**) {
    BareContext bare;
    if (!openBareContext("bare window", bare)) return 1;
    auto clearColor = reinterpret_cast<ClearColorFn>(SDL_GL_GetProcAddress("glClearColor"));
    auto clear = reinterpret_cast<ClearFn>(SDL_GL_GetProcAddress("glClear"));
    if (!clearColor || !clear) {
        std::fprintf(stderr, "bare window: no glClear\n");
        return 1;
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    clearColor(0.45f, 0.62f, 0.8f, 1.0f);
    clear(kColorBufferBit | kDepthBufferBit);
    SDL_GL_SwapWindow(bare.window);
    closeBareContext(bare);
    return 0;
}
