// A small page that exercises everything the game's page depends on, and nothing of the game:
// SDL2 video and keyboard, a GLES 3 context (WebGL2 in a browser), Bullet, work handed to a later
// turn of the page's one thread (where the game's SDK stand-ins do their work in the page), the
// browser's frame callback and IndexedDB through IDBFS. The browser tests drive it to tell a
// broken toolchain or dependency build from a broken game.
#include <SDL.h>
#include <GLES3/gl3.h>
#include <btBulletDynamicsCommon.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace {

const char* kVertex = R"(#version 300 es
layout(location = 0) in vec2 pos;
void main() { gl_Position = vec4(pos, 0.0, 1.0); }
)";

const char* kFragment = R"(#version 300 es
precision mediump float;
uniform vec3 tint;
out vec4 color;
void main() { color = vec4(tint, 1.0); }
)";

GLuint compile(GLenum kind, const char* text) {
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        std::printf("error: smoke: shader: %s\n", log);
    }
    return s;
}

// A box dropped from 5 m onto a static ground plane; it must come to rest with its centre at its
// half-height (0.5 m) above the plane.
struct Physics {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btStaticPlaneShape groundShape{btVector3(0, 1, 0), 0};
    btBoxShape boxShape{btVector3(0.5f, 0.5f, 0.5f)};
    btDefaultMotionState groundMotion;
    btDefaultMotionState boxMotion{btTransform(btQuaternion::getIdentity(), btVector3(0, 5, 0))};
    std::unique_ptr<btRigidBody> ground, box;

    Physics() {
        world.setGravity(btVector3(0, -9.81f, 0));
        ground = std::make_unique<btRigidBody>(0.0f, &groundMotion, &groundShape);
        btVector3 inertia;
        boxShape.calculateLocalInertia(1.0f, inertia);
        box = std::make_unique<btRigidBody>(1.0f, &boxMotion, &boxShape, inertia);
        world.addRigidBody(ground.get());
        world.addRigidBody(box.get());
    }
    ~Physics() {
        world.removeRigidBody(box.get());
        world.removeRigidBody(ground.get());
    }
    float boxHeight() const { return box->getWorldTransform().getOrigin().y(); }
};

struct Smoke {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    GLuint program = 0, vao = 0, vbo = 0;
    GLint tintLocation = -1;
    Physics physics;
    int frame = 0;
    bool red = false; // flipped by the space bar, to show that keys reach the page
    int workerAnswer = 0; // set by work that ran after main() handed it on
};

Smoke* g_smoke = nullptr;

void frame() {
    Smoke& s = *g_smoke;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_SPACE && !e.key.repeat) {
            s.red = !s.red;
            std::printf("smoke: key space, tint %s\n", s.red ? "red" : "green");
        }
    }
    s.physics.world.stepSimulation(1.0f / 60.0f, 0);
    ++s.frame;

    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(s.window, &w, &h);
    glViewport(0, 0, w, h);
    glClearColor(0.1f, 0.1f, 0.3f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(s.program);
    glUniform3f(s.tintLocation, s.red ? 1.0f : 0.0f, s.red ? 0.0f : 1.0f, 0.0f);
    glBindVertexArray(s.vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);

    if (s.frame == 1) std::printf("smoke: first frame\n");
    if (s.frame % 60 == 0) {
        // Read back before the swap: with WebGL's default (no preserved drawing buffer) the
        // picture is gone once the frame is handed to the page.
        unsigned char centre[4] = {}, corner[4] = {};
        glReadPixels(w / 2, h / 2, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, centre);
        glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, corner);
        std::printf("smoke: frame %d box %.3f centre %d %d %d corner %d %d %d worker %d\n", s.frame,
                    s.physics.boxHeight(), centre[0], centre[1], centre[2], corner[0], corner[1], corner[2],
                    s.workerAnswer);
    }
    SDL_GL_SwapWindow(s.window);
}

} // namespace

int main() {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::printf("error: smoke: SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    static Smoke smoke;
    g_smoke = &smoke;
    smoke.window = SDL_CreateWindow("smoke", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 320, 240,
                                    SDL_WINDOW_OPENGL);
    if (!smoke.window || !(smoke.context = SDL_GL_CreateContext(smoke.window))) {
        std::printf("error: smoke: no GLES 3 context: %s\n", SDL_GetError());
        return 1;
    }
    std::printf("smoke: GL_VERSION %s\n", reinterpret_cast<const char*>(glGetString(GL_VERSION)));

    smoke.program = glCreateProgram();
    glAttachShader(smoke.program, compile(GL_VERTEX_SHADER, kVertex));
    glAttachShader(smoke.program, compile(GL_FRAGMENT_SHADER, kFragment));
    glLinkProgram(smoke.program);
    smoke.tintLocation = glGetUniformLocation(smoke.program, "tint");
    const float triangle[] = {-0.8f, -0.8f, 0.8f, -0.8f, 0.0f, 0.8f};
    glGenVertexArrays(1, &smoke.vao);
    glBindVertexArray(smoke.vao);
    glGenBuffers(1, &smoke.vbo);
    glBindBuffer(GL_ARRAY_BUFFER, smoke.vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof triangle, triangle, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);

    // web/pre.js mounted the game's data folder on IndexedDB and filled it before main(): a count
    // kept there must go up by one per visit, across reloads.
    const char* home = std::getenv("HOME");
    std::string file = std::string(home ? home : "") + "/.local/share/kerbloom/smoke-visits";
    int visits = 0;
    if (std::ifstream in(file); in) in >> visits;
    ++visits;
    if (std::ofstream out(file); out) out << visits << "\n";
    // No call to persist it: web/pre.js writes the folder back after any change made there.
    std::printf("smoke: visits %d\n", visits);

#ifdef __EMSCRIPTEN__
    // The page has one thread: what the game's SDK stand-ins do on a worker thread on a desktop
    // runs in a later turn of it. So does this answer.
    emscripten_async_call([](void*) { g_smoke->workerAnswer = 42; }, nullptr, 0);
    emscripten_set_main_loop(frame, 0, true);
#else
    smoke.workerAnswer = 42;
    for (int i = 0; i < 240; ++i) frame();
#endif
    return 0;
}
