// The window and GLES 3.0 context both bare programs open: the attributes the game asks for, a
// 1280 x 720 window, no vsync. Inline and header-only, so each program stays one object file.
#pragma once

#include <SDL.h>

#include <cstdio>

struct BareContext {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

// False, with the reason on stderr under `name`, when there is no video or no context.
inline bool openBareContext(const char* name, BareContext& out) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "%s: no video: %s\n", name, SDL_GetError());
        return false;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    out.window = SDL_CreateWindow(name, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1280, 720,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_SHOWN);
    out.context = out.window ? SDL_GL_CreateContext(out.window) : nullptr;
    if (!out.context) {
        std::fprintf(stderr, "%s: no GLES 3 context: %s\n", name, SDL_GetError());
        return false;
    }
    SDL_GL_SetSwapInterval(0);
    return true;
}

inline void closeBareContext(BareContext& c) {
    SDL_GL_DeleteContext(c.context);
    SDL_DestroyWindow(c.window);
    SDL_Quit();
}
