#include "GlRenderer.h"

#include "GlProgram.h"
#include "GlTextures.h"
#include "GlUi.h"
#include "Shaders.h"

#include "engine/core/Log.h"
#include "engine/render/UiOverlayStack.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

namespace kb {

namespace {

struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indices = 0;
    Vec3 centre{};      // bounding sphere in the mesh's own space
    float radius = 0;
};

// Where one pass's instances of each batch are in the instance buffer (culled per pass).
struct PassList {
    std::vector<size_t> offset; // bytes
    std::vector<size_t> count;
};

Vec3 lighten(Color c, float t) { return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t}; }
Vec3 rgb(const Color& c) { return {c.r, c.g, c.b}; }

// How the frame is lit: the scene's SceneLook, or without one the SceneLook defaults (warm light
// from the left and a little behind a camera looking along +z, so shadows fall to the side where
// they are seen) under a sky made from the camera's clear colour.
struct Lighting {
    Vec3 sunDir, sunColour, skyAmbient, groundAmbient, zenith, horizon, below, lampColour;
    float fogDensity = 0, sunDisc = 1, lampGlow = 0, wetness = 0, snow = 0, stars = 0;

    static Lighting of(const RenderFrame& f) {
        const SceneLook& l = f.look;
        Lighting out;
        out.sunDir = l.sunDirection.normalized();
        if (out.sunDir.length() < 0.5f) out.sunDir = Vec3{-0.6f, 0.74f, -0.22f}.normalized();
        out.sunColour = rgb(l.sunColor);
        out.skyAmbient = rgb(l.skyAmbient);
        out.groundAmbient = rgb(l.groundAmbient);
        out.lampColour = rgb(l.lampColor);
        out.fogDensity = std::max(0.0f, l.fogDensity);
        out.sunDisc = std::clamp(l.sunDisc, 0.0f, 1.0f);
        out.lampGlow = std::clamp(l.lampGlow, 0.0f, 1.0f);
        out.wetness = std::clamp(l.wetness, 0.0f, 1.0f);
        out.snow = std::clamp(l.snow, 0.0f, 1.0f);
        out.stars = std::clamp(l.stars, 0.0f, 1.0f);
        if (f.hasLook) {
            // Below the horizon the sky is the fog's colour: the far ground fades into it.
            out.zenith = rgb(l.zenith);
            out.horizon = out.below = rgb(l.horizon);
        } else {
            const Color& c = f.camera.clearColor;
            out.zenith = {c.r * 0.7f, c.g * 0.8f, c.b * 0.95f};
            out.horizon = lighten(c, 0.45f);
            out.below = {0.33f, 0.34f, 0.36f};
        }
        return out;
    }
};

// What a scene program is built for; its bits make a program of their own.
enum SceneVariant : unsigned {
    kClipped = 1,       // the mirror's view: cuts away what is below the mirror (and draws broken lines)
    kMirrorSurface = 2, // a mirror's own surface, the reflection blended in
    kBrokenLines = 4,   // lines broken into dashes: the only plain programs that discard
    kDistant = 8,       // the skyline and the far ground: no shadows, no fine patterns
    kWeather = 16,      // snow and rain, for a look that has them
};

// The terms of each Surface's pattern (kSceneFragment's surface()): noise (fine frequency per metre
// and amount, broad frequency and amount), marks (slab joints, panel joints, painted blocks, slab
// tones), finish (noise on upright faces, green in the noise, sheen).
struct SurfaceTerms {
    float pattern[4], marks[4], finish[4];
};
const SurfaceTerms& termsOf(Surface s) {
    static const SurfaceTerms kPlain{{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    static const std::map<Surface, SurfaceTerms> kSurfaces = {
        {Surface::Asphalt, {{7, 0.035f, 0.5f, 0.03f}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
        {Surface::Concrete, {{5, 0.035f, 0.6f, 0.03f}, {0.3f, 0, 0, 0.035f}, {0, 0, 0, 0}}},
        {Surface::Sand, {{3, 0.03f, 0.3f, 0.07f}, {0, 0, 0, 0}, {0, 0, 0, 0}}},
        {Surface::Grass, {{0.9f, 0.12f, 0.15f, 0.08f}, {0, 0, 0, 0}, {0, 1, 0, 0}}},
        {Surface::Water, {{0.7f, 0.08f, 0.1f, 0.05f}, {0, 0, 0, 0}, {0, 0, 0.75f, 0}}},
        {Surface::Leaves, {{7, 0.12f, 2.7f, 0.12f}, {0, 0, 0, 0}, {1, 0, 0, 0}}},
        {Surface::Panels, {{3, 0.02f, 0.8f, 0.03f}, {0, 0.35f, 0, 0}, {1, 0, 0, 0}}},
        {Surface::Bands, {{0, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0}}},
    };
    auto it = kSurfaces.find(s);
    return it == kSurfaces.end() ? kPlain : it->second;
}

// The shadow map covers this far round the point the camera looks at: the nearer, the finer its
// texels. Beyond it shadows fade out rather than stop at an edge.
constexpr float kShadowReach = 30.0f;

} // namespace

struct GlRenderer::Impl {
    gl::Api api;
    GlRendererOptions options;
    bool alive = true;
    bool softShadows = true;
    bool software = false;
    int defaultShadowMapSize = 0;
    float resolutionScale = 1.0f;
    // The world's target when it is drawn at less than the drawable's size.
    GLuint sceneFbo = 0, sceneColour = 0, sceneDepth = 0;
    int sceneW = 0, sceneH = 0;
    // The scene's programs, by what each is built for (kSceneVariants); all but the plain one are
    // made when first needed, since each costs a compile and most scenes need only a few.
    std::map<unsigned, std::unique_ptr<gl::Program>> scenePrograms;
    std::set<unsigned> failedPrograms;
    std::string shaderHeader;
    gl::Program shadow, sky;
    gl::TextureCache textures;
    gl::Ui ui;
    std::map<const MeshData*, GpuMesh> meshes;
    GLuint instanceVbo = 0, emptyVao = 0;
    size_t instanceCapacity = 0;
    GLuint shadowFbo = 0, shadowTex = 0;
    GLuint mirrorFbo = 0, mirrorTex = 0, mirrorDepth = 0;
    int mirrorW = 0, mirrorH = 0;
    RenderFrame frame;
    UiLayout layout;
    std::vector<InstanceData> instances;
    PassList cameraPass, shadowPass, mirrorPass;
    size_t mirrorOffset = 0;
    Mat4 lightViewProj;
    Lighting light;

    bool init(Engine& engine, std::string& error);
    // The shadow map's target, made for the first scene that casts a shadow; false without shadows.
    bool ensureShadowMap();
    void release();
    const GpuMesh& mesh(const MeshData* m);
    bool ensureMirrorTarget(int w, int h);
    bool ensureSceneTarget(int w, int h);
    void resizeShadowMap(int size);
    void drawBatch(const GpuMesh& m, size_t offsetBytes, size_t count, RenderStats& stats);
    void setSceneUniforms(gl::Program& p, const Mat4& viewProj, Vec3 eye, const float clip[4], const Color& fog, bool shadows);
    // The scene program for `variant` (a set of kSceneVariants' bits): the plain one if it will not build.
    gl::Program& sceneProgram(unsigned variant);
    unsigned variantOf(const DrawBatch& b, bool clipped) const;
    void drawSky(const Mat4& viewProj, RenderStats& stats);
    // Which batches a scene pass draws.
    enum class Layer { Opaque, Transparent, Added };
    void drawScenePass(const Mat4& viewProj, Vec3 eye, const float clip[4], const Color& fog, Layer layer,
                       const PassList& pass, RenderStats& stats, int* sceneCalls);
    // Appends the instances of every batch that `frustum` can see to `instances`.
    void cull(const Mat4& viewProj, bool castersOnly, PassList& pass);

    // The stages of one frame, in the order drawFrame() runs them.
    void setupRenderState(const FrameContext& fc);
    void computeViews(FrameContext& fc);
    void uploadInstances(const FrameContext& fc);
    void beginScene();
    void shadowMapPass(FrameContext& fc);
    void reflectionPass(FrameContext& fc);
    void opaquePass(FrameContext& fc);
    void mirrorSurfacePass(FrameContext& fc);
    void transparentPass(FrameContext& fc);
    void addedLightPass(FrameContext& fc);
    void backdrop();
    void stretchScene(FrameContext& fc, int x, int y, int width, int height);
    void uiPass(FrameContext& fc, Engine& engine);
    void letterboxBars(const FrameContext& fc, int windowW, int windowH);
};

bool GlRenderer::Impl::init(Engine& engine, std::string& error) {
    software = api.renderer.find("llvmpipe") != std::string::npos || api.renderer.find("softpipe") != std::string::npos ||
               api.renderer.find("SwiftShader") != std::string::npos;
    // Nine filtered taps on a GPU; one (itself a 2 x 2 filter) where the CPU pays for each. Chosen
    // when the programs are built: software GL runs both sides of a branch, even one on a uniform.
    softShadows = !software;
    std::string header = gl::shaderHeader(api) + (softShadows ? "#define SOFT_SHADOWS 1\n" : "");
    shaderHeader = header;
    // The UI's program is built now (every screen needs it, and a context that cannot build it
    // cannot show the game); the 3D scene's are built when a scene first has something to draw.
    auto plain = std::make_unique<gl::Program>();
    plain->define(api, header, gl::shaders::kSceneVertex, gl::shaders::kSceneFragment, "scene");
    scenePrograms[0] = std::move(plain);
    shadow.define(api, header, gl::shaders::kShadowVertex, gl::shaders::kShadowFragment, "shadow map");
    sky.define(api, header, gl::shaders::kSkyVertex, gl::shaders::kSkyFragment, "sky");
    textures.init(api);
    if (!ui.init(engine, api, textures, error)) return false;
    defaultShadowMapSize = software ? 1024 : 2048;
    if (options.shadowMapSize <= 0) options.shadowMapSize = defaultShadowMapSize;
    api.GenBuffers(1, &instanceVbo);
    api.GenVertexArrays(1, &emptyVao);
    return true;
}

bool GlRenderer::Impl::ensureShadowMap() {
    if (!options.shadows) return false;
    if (shadowFbo) return true;
    api.GenTextures(1, &shadowTex);
    api.BindTexture(GL_TEXTURE_2D, shadowTex);
    api.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, options.shadowMapSize, options.shadowMapSize, 0, GL_DEPTH_COMPONENT,
                   GL_UNSIGNED_INT, nullptr);
    api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    api.GenFramebuffers(1, &shadowFbo);
    api.BindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
    api.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
    GLenum none = GL_NONE;
    api.DrawBuffers(1, &none);
    api.ReadBuffer(GL_NONE);
    if (api.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        logWarning("the shadow map framebuffer is incomplete; drawing without shadows");
        options.shadows = false;
    }
    api.BindFramebuffer(GL_FRAMEBUFFER, 0);
    return options.shadows;
}

void GlRenderer::Impl::release() {
    textures.release(alive);
    ui.release(alive);
    if (!alive) {
        for (auto& [variant, program] : scenePrograms) program->abandon();
        shadow.abandon();
        sky.abandon();
        meshes.clear();
        return;
    }
    for (auto& [m, g] : meshes) {
        api.DeleteBuffers(1, &g.vbo);
        api.DeleteBuffers(1, &g.ibo);
        api.DeleteVertexArrays(1, &g.vao);
    }
    meshes.clear();
    if (instanceVbo) api.DeleteBuffers(1, &instanceVbo);
    if (emptyVao) api.DeleteVertexArrays(1, &emptyVao);
    if (shadowFbo) api.DeleteFramebuffers(1, &shadowFbo);
    if (shadowTex) api.DeleteTextures(1, &shadowTex);
    if (mirrorFbo) api.DeleteFramebuffers(1, &mirrorFbo);
    if (mirrorTex) api.DeleteTextures(1, &mirrorTex);
    if (mirrorDepth) api.DeleteRenderbuffers(1, &mirrorDepth);
    if (sceneFbo) api.DeleteFramebuffers(1, &sceneFbo);
    if (sceneColour) api.DeleteRenderbuffers(1, &sceneColour);
    if (sceneDepth) api.DeleteRenderbuffers(1, &sceneDepth);
}

const GpuMesh& GlRenderer::Impl::mesh(const MeshData* m) {
    auto it = meshes.find(m);
    if (it != meshes.end()) return it->second;
    GpuMesh g;
    // Normals come from the pixels' derivatives, so a corner shared by faces of the same colour
    // and texture coordinates is one vertex: fewer vertices to shade, the same picture.
    std::vector<MeshVertex> unique;
    std::vector<uint16_t> index;
    std::map<std::array<uint8_t, sizeof(MeshVertex)>, uint16_t> seen;
    for (const MeshVertex& v : m->vertices) {
        std::array<uint8_t, sizeof(MeshVertex)> key;
        std::memcpy(key.data(), &v, sizeof v);
        auto [pos, fresh] = seen.emplace(key, static_cast<uint16_t>(unique.size()));
        if (fresh) unique.push_back(v);
        index.push_back(pos->second);
    }
    g.indices = static_cast<GLsizei>(index.size());
    g.centre = (m->boundsMin + m->boundsMax) * 0.5f;
    g.radius = (m->boundsMax - m->boundsMin).length() * 0.5f;
    api.GenVertexArrays(1, &g.vao);
    api.GenBuffers(1, &g.vbo);
    api.GenBuffers(1, &g.ibo);
    api.BindVertexArray(g.vao);
    api.BindBuffer(GL_ARRAY_BUFFER, g.vbo);
    api.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(unique.size() * sizeof(MeshVertex)), unique.data(), GL_STATIC_DRAW);
    api.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    api.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(index.size() * sizeof(uint16_t)), index.data(), GL_STATIC_DRAW);
    const GLsizei stride = sizeof(MeshVertex);
    api.EnableVertexAttribArray(0);
    api.VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, x)));
    api.EnableVertexAttribArray(1);
    api.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, u)));
    api.EnableVertexAttribArray(2);
    api.VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, r)));
    for (GLuint i = 3; i <= 7; ++i) {
        api.EnableVertexAttribArray(i);
        api.VertexAttribDivisor(i, 1);
    }
    api.BindVertexArray(0);
    return meshes[m] = g;
}

void GlRenderer::Impl::cull(const Mat4& viewProj, bool castersOnly, PassList& pass) {
    Frustum fr = Frustum::from(viewProj);
    pass.offset.assign(frame.batches.size(), 0);
    pass.count.assign(frame.batches.size(), 0);
    for (size_t bi = 0; bi < frame.batches.size(); ++bi) {
        const DrawBatch& b = frame.batches[bi];
        pass.offset[bi] = instances.size() * sizeof(InstanceData);
        if (castersOnly && (!b.castShadows || b.transparent)) continue;
        const GpuMesh& g = mesh(b.mesh);
        for (const InstanceData& d : b.instances) {
            const float* m = d.model;
            Vec3 c{m[0] * g.centre.x + m[4] * g.centre.y + m[8] * g.centre.z + m[12],
                   m[1] * g.centre.x + m[5] * g.centre.y + m[9] * g.centre.z + m[13],
                   m[2] * g.centre.x + m[6] * g.centre.y + m[10] * g.centre.z + m[14]};
            float sx = Vec3{m[0], m[1], m[2]}.length(), sy = Vec3{m[4], m[5], m[6]}.length(), sz = Vec3{m[8], m[9], m[10]}.length();
            if (!fr.intersects(c, g.radius * std::max({sx, sy, sz}))) continue;
            instances.push_back(d);
            ++pass.count[bi];
        }
    }
}

void GlRenderer::Impl::drawBatch(const GpuMesh& m, size_t offset, size_t count, RenderStats& stats) {
    if (count == 0) return;
    api.BindVertexArray(m.vao);
    api.BindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    const GLsizei stride = sizeof(InstanceData);
    for (GLuint i = 0; i < 4; ++i)
        api.VertexAttribPointer(3 + i, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset + i * 16));
    api.VertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offset + offsetof(InstanceData, colour)));
    api.DrawElementsInstanced(GL_TRIANGLES, m.indices, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(count));
    ++stats.drawCalls;
    stats.triangles += static_cast<int64_t>(m.indices / 3) * static_cast<int64_t>(count);
}

bool GlRenderer::Impl::ensureMirrorTarget(int w, int h) {
    if (mirrorFbo && w == mirrorW && h == mirrorH) return true;
    if (!mirrorFbo) {
        api.GenFramebuffers(1, &mirrorFbo);
        api.GenTextures(1, &mirrorTex);
        api.GenRenderbuffers(1, &mirrorDepth);
    }
    gl::allocateRgbaTarget(api, mirrorTex, w, h);
    api.BindRenderbuffer(GL_RENDERBUFFER, mirrorDepth);
    api.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    api.BindFramebuffer(GL_FRAMEBUFFER, mirrorFbo);
    api.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mirrorTex, 0);
    api.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, mirrorDepth);
    bool ok = api.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    api.BindFramebuffer(GL_FRAMEBUFFER, 0);
    mirrorW = w;
    mirrorH = h;
    if (!ok) logWarning("the mirror's framebuffer is incomplete; the mirror shows no reflection");
    return ok;
}

bool GlRenderer::Impl::ensureSceneTarget(int w, int h) {
    if (sceneFbo && w == sceneW && h == sceneH) return true;
    if (!sceneFbo) {
        api.GenFramebuffers(1, &sceneFbo);
        api.GenRenderbuffers(1, &sceneColour);
        api.GenRenderbuffers(1, &sceneDepth);
    }
    api.BindRenderbuffer(GL_RENDERBUFFER, sceneColour);
    api.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    api.BindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
    api.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    api.BindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    api.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColour);
    api.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
    bool ok = api.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    api.BindFramebuffer(GL_FRAMEBUFFER, 0);
    sceneW = w;
    sceneH = h;
    if (!ok) {
        logWarning("the scaled scene's framebuffer is incomplete; drawing at full resolution");
        resolutionScale = 1.0f;
    }
    return ok;
}

void GlRenderer::Impl::resizeShadowMap(int size) {
    if (size <= 0) size = defaultShadowMapSize;
    if (size == options.shadowMapSize) return;
    options.shadowMapSize = size;
    if (!shadowTex) return;
    // The same texture, so the framebuffer keeps it as its attachment.
    api.BindTexture(GL_TEXTURE_2D, shadowTex);
    api.TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
}

void GlRenderer::Impl::setSceneUniforms(gl::Program& p, const Mat4& viewProj, Vec3 eye, const float clip[4], const Color& fog,
                                        bool withShadows) {
    const Lighting& L = light;
    p.use();
    api.UniformMatrix4fv(p.uniform("uViewProj"), 1, GL_FALSE, viewProj.data());
    api.Uniform3f(p.uniform("uEye"), eye.x, eye.y, eye.z);
    api.Uniform3f(p.uniform("uSunDir"), L.sunDir.x, L.sunDir.y, L.sunDir.z);
    api.Uniform3f(p.uniform("uSunColor"), L.sunColour.x, L.sunColour.y, L.sunColour.z);
    api.Uniform3f(p.uniform("uSkyAmbient"), L.skyAmbient.x, L.skyAmbient.y, L.skyAmbient.z);
    api.Uniform3f(p.uniform("uGroundAmbient"), L.groundAmbient.x, L.groundAmbient.y, L.groundAmbient.z);
    api.Uniform3f(p.uniform("uLampColor"), L.lampColour.x, L.lampColour.y, L.lampColour.z);
    api.Uniform1f(p.uniform("uLampGlow"), L.lampGlow);
    api.Uniform1f(p.uniform("uWetness"), L.wetness);
    api.Uniform1f(p.uniform("uSnow"), L.snow);
    api.Uniform3f(p.uniform("uHorizon"), L.horizon.x, L.horizon.y, L.horizon.z);
    api.UniformMatrix4fv(p.uniform("uLightViewProj"), 1, GL_FALSE, lightViewProj.data());
    api.Uniform1f(p.uniform("uShadowOn"), withShadows ? 1.0f : 0.0f);
    api.Uniform2f(p.uniform("uShadowTexel"), 1.0f / static_cast<float>(options.shadowMapSize), 1.0f / static_cast<float>(options.shadowMapSize));
    api.Uniform4f(p.uniform("uClipPlane"), clip[0], clip[1], clip[2], clip[3]);
    api.Uniform3f(p.uniform("uFogColor"), fog.r, fog.g, fog.b);
    api.Uniform1f(p.uniform("uFogDensity"), L.fogDensity);
    api.Uniform1i(p.uniform("uTex"), 0);
    api.Uniform1i(p.uniform("uShadowMap"), 1);
    api.Uniform1f(p.uniform("uShadowReach"), kShadowReach * 1.6f);
    for (const char* terms : {"uPattern", "uMarks", "uFinish"}) api.Uniform4f(p.uniform(terms), 0, 0, 0, 0);
    api.Uniform1f(p.uniform("uDashed"), 0.0f);
    api.Uniform1f(p.uniform("uEmissive"), 0.0f);
    api.Uniform1f(p.uniform("uWeathered"), 0.0f);
    api.ActiveTexture(GL_TEXTURE1);
    // A shadow sampler needs a depth texture bound even when shadows are off.
    api.BindTexture(GL_TEXTURE_2D, shadowTex ? shadowTex : textures.white());
    api.ActiveTexture(GL_TEXTURE0);
}

void GlRenderer::Impl::drawSky(const Mat4& viewProj, RenderStats& stats) {
    const Lighting& L = light;
    Mat4 inv;
    viewProj.inverse(inv);
    sky.use();
    api.UniformMatrix4fv(sky.uniform("uInvViewProj"), 1, GL_FALSE, inv.data());
    api.Uniform3f(sky.uniform("uSunDir"), L.sunDir.x, L.sunDir.y, L.sunDir.z);
    api.Uniform3f(sky.uniform("uZenith"), L.zenith.x, L.zenith.y, L.zenith.z);
    api.Uniform3f(sky.uniform("uHorizon"), L.horizon.x, L.horizon.y, L.horizon.z);
    api.Uniform3f(sky.uniform("uSunColor"), L.sunColour.x, L.sunColour.y, L.sunColour.z);
    api.Uniform1f(sky.uniform("uSunDisc"), L.sunDisc);
    api.Uniform1f(sky.uniform("uStars"), L.stars);
    api.Uniform3f(sky.uniform("uGround"), L.below.x, L.below.y, L.below.z);
    api.DepthFunc(GL_LEQUAL);
    api.DepthMask(GL_FALSE);
    // The scene's passes cull back faces with clockwise fronts (and the mirror's flips them): the
    // sky's one triangle, counter-clockwise, would be culled in either.
    api.Disable(GL_CULL_FACE);
    api.BindVertexArray(emptyVao);
    api.DrawArrays(GL_TRIANGLES, 0, 3);
    api.Enable(GL_CULL_FACE);
    api.DepthMask(GL_TRUE);
    api.DepthFunc(GL_LESS);
    ++stats.drawCalls;
}

gl::Program& GlRenderer::Impl::sceneProgram(unsigned variant) {
    auto it = scenePrograms.find(variant);
    if (it != scenePrograms.end()) return *it->second;
    if (failedPrograms.count(variant)) return *scenePrograms.at(0);
    std::string defines;
    if (variant & kClipped) defines += "#define CLIP_PLANE 1\n#define BROKEN_LINES 1\n";
    if (variant & kMirrorSurface) defines += "#define MIRROR_SURFACE 1\n";
    if (variant & kBrokenLines) defines += "#define BROKEN_LINES 1\n";
    if (variant & kDistant) defines += "#define DISTANT 1\n";
    if (variant & kWeather) defines += "#define WEATHER 1\n";
    auto program = std::make_unique<gl::Program>();
    std::string error;
    if (!program->build(api, shaderHeader + defines, gl::shaders::kSceneVertex, gl::shaders::kSceneFragment, error)) {
        // Said once: the plain program stands in for this variant from now on.
        logError("a scene program did not build (" + error + "); the plain one draws in its place");
        failedPrograms.insert(variant);
        return *scenePrograms.at(0);
    }
    return *(scenePrograms[variant] = std::move(program));
}

unsigned GlRenderer::Impl::variantOf(const DrawBatch& b, bool clipped) const {
    unsigned v = clipped ? static_cast<unsigned>(kClipped) : 0u;
    if (b.mesh->distant) v |= kDistant;
    else if (b.mesh->weathered && (light.snow > 0 || light.wetness > 0)) v |= kWeather;
    if (!clipped && b.mesh->surface == Surface::Dashes) v |= kBrokenLines;
    return v;
}

void GlRenderer::Impl::drawScenePass(const Mat4& viewProj, Vec3 eye, const float clip[4], const Color& fog, Layer layer,
                                     const PassList& pass, RenderStats& stats, int* sceneCalls) {
    bool clipped = clip[0] != 0 || clip[1] != 0 || clip[2] != 0 || clip[3] != 0;
    // In the batches' order (flat things last), the program changing where the batches ask for another.
    gl::Program* prog = nullptr;
    unsigned current = ~0u;
    for (size_t i = 0; i < frame.batches.size(); ++i) {
        const DrawBatch& b = frame.batches[i];
        Layer of = b.additive() ? Layer::Added : (b.transparent ? Layer::Transparent : Layer::Opaque);
        if (of != layer || pass.count[i] == 0) continue;
        if (unsigned v = variantOf(b, clipped); v != current) {
            current = v;
            prog = &sceneProgram(v);
            setSceneUniforms(*prog, viewProj, eye, clip, fog, options.shadows);
        }
        GLuint tex = b.texture ? textures.get(*b.texture) : 0;
        api.Uniform1f(prog->uniform("uHasTex"), tex ? 1.0f : 0.0f);
        const SurfaceTerms& terms = termsOf(b.mesh->surface);
        api.Uniform4f(prog->uniform("uPattern"), terms.pattern[0], terms.pattern[1], terms.pattern[2], terms.pattern[3]);
        api.Uniform4f(prog->uniform("uMarks"), terms.marks[0], terms.marks[1], terms.marks[2], terms.marks[3]);
        api.Uniform4f(prog->uniform("uFinish"), terms.finish[0], terms.finish[1], terms.finish[2], terms.finish[3]);
        api.Uniform1f(prog->uniform("uDashed"), b.mesh->surface == Surface::Dashes ? 1.0f : 0.0f);
        api.Uniform1f(prog->uniform("uEmissive"), b.mesh->emissive ? (b.additive() ? 2.0f : 1.0f) : 0.0f);
        api.Uniform1f(prog->uniform("uWeathered"), b.mesh->weathered ? 1.0f : 0.0f);
        api.ActiveTexture(GL_TEXTURE0);
        api.BindTexture(GL_TEXTURE_2D, tex ? tex : textures.white());
        int before = stats.drawCalls;
        drawBatch(mesh(b.mesh), pass.offset[i], pass.count[i], stats);
        if (sceneCalls) *sceneCalls += stats.drawCalls - before;
    }
}

GlRenderer::GlRenderer(Engine& engine) : m_engine(engine), m_impl(std::make_unique<Impl>()) {}

std::unique_ptr<GlRenderer> GlRenderer::create(Engine& engine, gl::GetProcAddress getProc, std::string& error, GlRendererOptions options) {
    std::unique_ptr<GlRenderer> r(new GlRenderer(engine));
    r->m_impl->options = options;
    if (!gl::load(r->m_impl->api, getProc, error)) {
        r->m_impl->alive = false;
        return nullptr;
    }
    if (!r->m_impl->init(engine, error)) {
        r->m_impl->release();
        return nullptr;
    }
    return r;
}

GlRenderer::~GlRenderer() { m_impl->release(); }

void GlRenderer::contextLost() { m_impl->alive = false; }

void GlRenderer::finish() {
    if (m_impl->alive) m_impl->api.Finish();
}

std::string GlRenderer::description() const { return m_impl->api.version + " (" + m_impl->api.renderer + ")"; }

bool GlRenderer::softwareRasteriser() const { return m_impl->software; }

void GlRenderer::setQuality(float resolutionScale, int shadowMapSize) {
    Impl& I = *m_impl;
    I.resolutionScale = std::clamp(resolutionScale, 0.25f, 1.0f);
    if (I.alive) I.resizeShadowMap(std::max(0, shadowMapSize));
}

float GlRenderer::resolutionScale() const { return m_impl->resolutionScale; }
int GlRenderer::shadowMapSize() const { return m_impl->options.shadowMapSize; }

void GlRenderer::setViewport(int w, int h) { setViewport(w, h, {0, 0, w, h}); }

void GlRenderer::setViewport(int windowW, int windowH, const UiLayout::Viewport& game) {
    m_windowW = std::max(0, windowW);
    m_windowH = std::max(0, windowH);
    m_x = std::max(0, game.x);
    m_y = std::max(0, game.y);
    m_width = std::clamp(game.width, 0, std::max(0, m_windowW - m_x));
    m_height = std::clamp(game.height, 0, std::max(0, m_windowH - m_y));
}

void GlRenderer::render() { drawFrame(); }

// What every pass of one frame shares, worked out once at its start (the model is Dear ImGui's
// ImGui_ImplOpenGL3_SetupRenderState: one place sets the state the passes rely on).
struct GlRenderer::FrameContext {
    FrameContext(const RenderFrame& f, RenderStats& s, int x0, int y0, int w, int h)
        : frame(f), stats(s), x(x0), y(y0), width(w), height(h) {}
    const RenderFrame& frame;
    RenderStats& stats;
    int x, y, width, height; // the game's part of the drawable
    // Where the world is drawn: the default framebuffer, or the scaled scene target.
    GLuint target = 0;
    Mat4 proj, view, viewProj;
    // The fog fades to the sky's horizon colour.
    Color fog{};
    // The first mirror, when the camera is on its reflecting side.
    const MirrorDraw* mirror = nullptr;
    Mat4 reflect, mirrorViewProj;
    // Its reflection was drawn into the mirror target this frame.
    bool mirrorReady = false;
};

namespace {
constexpr float kNoClip[4] = {0, 0, 0, 0};
}

void GlRenderer::drawFrame() {
    Impl& I = *m_impl;
    if (!I.alive || m_width <= 0 || m_height <= 0) return;
    RenderStats st;
    st.frames = m_stats.frames + 1;
    collectRenderFrame(m_engine, I.frame);
    st.batches = static_cast<int>(I.frame.batches.size());
    st.instances = static_cast<int>(I.frame.instanceCount);
    FrameContext fc{I.frame, st, m_x, m_y, m_width, m_height};
    // A slow device draws the world into a smaller target, stretched over the frame before the UI.
    if (I.frame.hasCamera && I.resolutionScale < 1.0f) {
        int sw = std::max(16, static_cast<int>(std::lround(static_cast<float>(m_width) * I.resolutionScale)));
        int sh = std::max(16, static_cast<int>(std::lround(static_cast<float>(m_height) * I.resolutionScale)));
        if (sw < m_width && sh < m_height && I.ensureSceneTarget(sw, sh)) {
            fc.x = fc.y = 0;
            fc.width = sw;
            fc.height = sh;
            fc.target = I.sceneFbo;
        }
    }

    I.setupRenderState(fc);
    if (I.frame.hasCamera) {
        I.computeViews(fc);
        I.uploadInstances(fc);
        I.beginScene();
        I.shadowMapPass(fc);
        // The reflection first, into its own target: the mirror surfaces below sample it.
        I.reflectionPass(fc);
        I.opaquePass(fc);
        I.mirrorSurfacePass(fc);
        // The sky after the opaque scene, only where nothing was drawn (depth test at the far plane).
        if (I.frame.camera.sky) I.drawSky(fc.viewProj, st);
        // Transparent things last, blended over what is behind them; then light added to the
        // picture (pools of lamp light, the glow round lit lamps).
        I.transparentPass(fc);
        I.addedLightPass(fc);
        I.stretchScene(fc, m_x, m_y, m_width, m_height);
    } else {
        I.backdrop();
    }
    I.uiPass(fc, m_engine);
    I.letterboxBars(fc, m_windowW, m_windowH);
    m_stats = st;
}

void GlRenderer::Impl::letterboxBars(const FrameContext& fc, int windowW, int windowH) {
    // The bars beside the game's part of a tall window: the frame's clears reached them too.
    if (fc.y <= 0 && fc.height >= windowH) return;
    api.Enable(GL_SCISSOR_TEST);
    api.ClearColor(0.02f, 0.03f, 0.05f, 1);
    const int bars[2][4] = {{0, 0, windowW, fc.y}, {0, fc.y + fc.height, windowW, windowH - fc.y - fc.height}};
    for (const auto& b : bars) {
        if (b[2] <= 0 || b[3] <= 0) continue;
        api.Scissor(b[0], b[1], b[2], b[3]);
        api.Clear(GL_COLOR_BUFFER_BIT);
    }
    api.Disable(GL_SCISSOR_TEST);
}

void GlRenderer::Impl::setupRenderState(const FrameContext& fc) {
    api.BindFramebuffer(GL_FRAMEBUFFER, fc.target);
    api.Viewport(fc.x, fc.y, fc.width, fc.height);
    api.Disable(GL_SCISSOR_TEST);
    api.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    api.DepthMask(GL_TRUE);
}

void GlRenderer::Impl::computeViews(FrameContext& fc) {
    const RenderFrame& f = fc.frame;
    const Camera& cam = f.camera;
    float aspect = static_cast<float>(fc.width) / static_cast<float>(fc.height);
    if (f.source) f.source->aspect = aspect; // what frames a shot plans for this shape
    fc.proj = Mat4::perspective(std::clamp(cam.fov, 1.0f, 170.0f), aspect, std::max(cam.near, 0.01f),
                                std::max(cam.far, cam.near + 0.1f));
    fc.view = Mat4::view(f.eye, f.rotation);
    fc.viewProj = fc.proj * fc.view;
    light = Lighting::of(f);
    fc.fog = {light.horizon.x, light.horizon.y, light.horizon.z, 1};

    // The sun's view: orthographic over the part of the scene around what the camera looks
    // at, moved in whole texels so shadow edges do not crawl as the camera moves.
    if (options.shadows) {
        Vec3 fwd = f.rotation.rotate({0, 0, 1});
        Vec3 focus = f.eye + fwd * 16.0f;
        Vec3 lo = f.sceneMin, hi = f.sceneMax;
        focus = {std::clamp(focus.x, lo.x, hi.x), std::clamp(focus.y, lo.y, hi.y), std::clamp(focus.z, lo.z, hi.z)};
        float radius = std::clamp((hi - lo).length() * 0.5f + 1.0f, 6.0f, kShadowReach);
        Mat4 lightView = Mat4::lookAt(light.sunDir * 200.0f, {0, 0, 0}, {0, 1, 0});
        Vec3 c = lightView.transformPoint(focus);
        float texel = 2 * radius / static_cast<float>(options.shadowMapSize);
        float cx = std::round(c.x / texel) * texel, cy = std::round(c.y / texel) * texel, depth = -c.z;
        Mat4 lightProj = Mat4::ortho(cx - radius, cx + radius, cy - radius, cy + radius, depth - 160.0f, depth + 160.0f);
        lightViewProj = lightProj * lightView;
    }
    // The mirror's view: the camera mirrored in the floor's plane.
    const MirrorDraw* mirror = f.mirrors.empty() ? nullptr : &f.mirrors.front();
    if (mirror && (f.eye - mirror->point).dot(mirror->normal) > 0) {
        fc.mirror = mirror;
        fc.reflect = Mat4::reflection(mirror->normal, -mirror->normal.dot(mirror->point));
        fc.mirrorViewProj = fc.proj * (fc.view * fc.reflect);
    }
}

void GlRenderer::Impl::uploadInstances(const FrameContext& fc) {
    // Each pass draws what it can see; all of it goes up in one upload.
    instances.clear();
    cull(fc.viewProj, false, cameraPass);
    if (options.shadows) cull(lightViewProj, true, shadowPass);
    if (fc.mirror) cull(fc.mirrorViewProj, false, mirrorPass);
    mirrorOffset = instances.size() * sizeof(InstanceData);
    for (auto& m : fc.frame.mirrors) instances.push_back(m.instance);
    api.BindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    size_t bytes = std::max<size_t>(instances.size() * sizeof(InstanceData), sizeof(InstanceData));
    if (bytes > instanceCapacity) {
        instanceCapacity = std::max(bytes, instanceCapacity * 2);
        api.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity), nullptr, GL_DYNAMIC_DRAW);
    }
    if (!instances.empty())
        api.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(instances.size() * sizeof(InstanceData)), instances.data());
}

void GlRenderer::Impl::beginScene() {
    api.Enable(GL_DEPTH_TEST);
    api.DepthFunc(GL_LESS);
    api.Disable(GL_BLEND);
}

void GlRenderer::Impl::shadowMapPass(FrameContext& fc) {
    // A scene with nothing in it (the splash's camera) needs no shadow map, nor its programs.
    const bool drawsScene = fc.frame.instanceCount > 0 || !fc.frame.mirrors.empty();
    if (drawsScene && ensureShadowMap()) {
        api.BindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        api.Viewport(0, 0, options.shadowMapSize, options.shadowMapSize);
        api.Clear(GL_DEPTH_BUFFER_BIT);
        api.Disable(GL_CULL_FACE);
        api.Enable(GL_POLYGON_OFFSET_FILL);
        api.PolygonOffset(2.0f, 3.0f);
        shadow.use();
        api.UniformMatrix4fv(shadow.uniform("uViewProj"), 1, GL_FALSE, lightViewProj.data());
        const auto& batches = fc.frame.batches;
        for (size_t i = 0; i < batches.size(); ++i) {
            const MeshData* m = batches[i].mesh;
            drawBatch(mesh(m->shadow ? m->shadow.get() : m), shadowPass.offset[i], shadowPass.count[i], fc.stats);
        }
        api.Disable(GL_POLYGON_OFFSET_FILL);
        api.BindFramebuffer(GL_FRAMEBUFFER, fc.target);
        api.Viewport(fc.x, fc.y, fc.width, fc.height);
    }
    api.Enable(GL_CULL_FACE);
    api.CullFace(GL_BACK);
}

void GlRenderer::Impl::reflectionPass(FrameContext& fc) {
    if (!fc.mirror) return;
    const MirrorDraw& mirror = *fc.mirror;
    const RenderFrame& f = fc.frame;
    float sc = std::clamp(mirror.mirror->resolutionScale, 0.1f, 1.0f);
    int mw = std::max(16, static_cast<int>(static_cast<float>(fc.width) * sc));
    int mh = std::max(16, static_cast<int>(static_cast<float>(fc.height) * sc));
    if (!ensureMirrorTarget(mw, mh)) return;
    Vec3 n = mirror.normal;
    float d = -n.dot(mirror.point);
    Vec3 eyeR = fc.reflect.transformPoint(f.eye);
    float clip[4] = {n.x, n.y, n.z, d - mirror.mirror->clipPlaneOffset};
    api.BindFramebuffer(GL_FRAMEBUFFER, mirrorFbo);
    api.Viewport(0, 0, mw, mh);
    api.ClearColor(f.camera.clearColor.r, f.camera.clearColor.g, f.camera.clearColor.b, 1);
    api.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The reflection turns the winding of every triangle.
    api.FrontFace(GL_CCW);
    drawScenePass(fc.mirrorViewProj, eyeR, clip, fc.fog, Layer::Opaque, mirrorPass, fc.stats, nullptr);
    if (f.camera.sky) drawSky(fc.mirrorViewProj, fc.stats);
    api.FrontFace(GL_CW);
    api.BindFramebuffer(GL_FRAMEBUFFER, fc.target);
    api.Viewport(fc.x, fc.y, fc.width, fc.height);
    fc.mirrorReady = true;
}

void GlRenderer::Impl::opaquePass(FrameContext& fc) {
    const Color& clear = fc.frame.camera.clearColor;
    api.FrontFace(GL_CW);
    api.ClearColor(clear.r, clear.g, clear.b, 1);
    api.ClearDepthf(1.0f);
    api.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawScenePass(fc.viewProj, fc.frame.eye, kNoClip, fc.fog, Layer::Opaque, cameraPass, fc.stats, &fc.stats.sceneDrawCalls);
}

void GlRenderer::Impl::mirrorSurfacePass(FrameContext& fc) {
    // Mirror surfaces: lit like the rest, with the reflection blended in.
    const auto& mirrors = fc.frame.mirrors;
    if (mirrors.empty()) return;
    RenderStats& st = fc.stats;
    gl::Program& p = sceneProgram(fc.mirrorReady ? static_cast<unsigned>(kMirrorSurface) : 0u);
    setSceneUniforms(p, fc.viewProj, fc.frame.eye, kNoClip, fc.fog, options.shadows);
    api.Uniform1f(p.uniform("uHasTex"), 0.0f);
    api.BindTexture(GL_TEXTURE_2D, textures.white());
    if (fc.mirrorReady) {
        api.Uniform1i(p.uniform("uReflection"), 2);
        api.Uniform2f(p.uniform("uInvViewport"), 1.0f / static_cast<float>(fc.width), 1.0f / static_cast<float>(fc.height));
        api.Uniform2f(p.uniform("uViewOrigin"), static_cast<float>(fc.x), static_cast<float>(fc.y));
        api.Uniform1f(p.uniform("uReflectivity"), std::clamp(mirrors.front().mirror->reflectivity, 0.0f, 1.0f));
        api.ActiveTexture(GL_TEXTURE2);
        api.BindTexture(GL_TEXTURE_2D, mirrorTex);
        api.ActiveTexture(GL_TEXTURE0);
    }
    for (size_t i = 0; i < mirrors.size(); ++i) {
        int before = st.drawCalls;
        drawBatch(mesh(mirrors[i].mesh), mirrorOffset + i * sizeof(InstanceData), 1, st);
        st.sceneDrawCalls += st.drawCalls - before;
        // Further mirrors are drawn plain: one reflection a frame.
        if (i == 0 && fc.mirrorReady) sceneProgram(0).use();
    }
}

void GlRenderer::Impl::transparentPass(FrameContext& fc) {
    api.Enable(GL_BLEND);
    api.BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    api.DepthMask(GL_FALSE);
    drawScenePass(fc.viewProj, fc.frame.eye, kNoClip, fc.fog, Layer::Transparent, cameraPass, fc.stats, &fc.stats.sceneDrawCalls);
    api.DepthMask(GL_TRUE);
}

void GlRenderer::Impl::addedLightPass(FrameContext& fc) {
    api.Enable(GL_BLEND);
    api.BlendFunc(GL_ONE, GL_ONE);
    api.DepthMask(GL_FALSE);
    api.DepthFunc(GL_LEQUAL);
    drawScenePass(fc.viewProj, fc.frame.eye, kNoClip, fc.fog, Layer::Added, cameraPass, fc.stats, &fc.stats.sceneDrawCalls);
    api.DepthFunc(GL_LESS);
    api.DepthMask(GL_TRUE);
    api.Disable(GL_CULL_FACE);
    api.Disable(GL_DEPTH_TEST);
}

void GlRenderer::Impl::stretchScene(FrameContext& fc, int x, int y, int width, int height) {
    if (fc.target == 0) return;
    api.BindFramebuffer(GL_READ_FRAMEBUFFER, fc.target);
    api.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    api.BlitFramebuffer(0, 0, fc.width, fc.height, x, y, x + width, y + height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    api.BindFramebuffer(GL_FRAMEBUFFER, 0);
    fc.x = x;
    fc.y = y;
    fc.width = width;
    fc.height = height;
    fc.target = 0;
    api.Viewport(x, y, width, height);
}

void GlRenderer::Impl::backdrop() {
    // No camera: a plain backdrop behind the UI (menus).
    api.ClearColor(0.09f, 0.11f, 0.16f, 1);
    api.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    api.Disable(GL_DEPTH_TEST);
}

void GlRenderer::Impl::uiPass(FrameContext& fc, Engine& engine) {
    // UI: premultiplied alpha over the frame, the overlays on top.
    api.Disable(GL_DEPTH_TEST);
    api.Disable(GL_CULL_FACE);
    api.Enable(GL_BLEND);
    api.BlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    layout.build(engine, fc.width, fc.height, uiPointer(engine).pressed.get());
    ui.begin(fc.width, fc.height, engine.unscaledTime());
    ui.drawLayout(layout);
    for (auto& o : UiOverlayStack::of(engine).overlays()) o->draw(ui, fc.width, fc.height, engine.unscaledTime());
    fc.stats.drawCalls += ui.end();
    fc.stats.uiQuads = ui.quads();
    api.Disable(GL_BLEND);
    api.BindVertexArray(0);
}

bool GlRenderer::readPixels(std::vector<uint8_t>& rgba, int& w, int& h) {
    Impl& I = *m_impl;
    if (!I.alive || m_windowW <= 0 || m_windowH <= 0) return false;
    // The whole drawable, bars and all: what the player sees.
    w = m_windowW;
    h = m_windowH;
    std::vector<uint8_t> raw(static_cast<size_t>(w) * h * 4);
    I.api.BindFramebuffer(GL_FRAMEBUFFER, 0);
    I.api.PixelStorei(GL_PACK_ALIGNMENT, 1);
    I.api.ReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
    rgba.resize(raw.size());
    const size_t row = static_cast<size_t>(w) * 4;
    for (int y = 0; y < h; ++y) std::memcpy(&rgba[static_cast<size_t>(y) * row], &raw[static_cast<size_t>(h - 1 - y) * row], row);
    // The default framebuffer's alpha is whatever blending left there; a picture is opaque.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return I.api.GetError() == GL_NO_ERROR;
}

} // namespace kb
