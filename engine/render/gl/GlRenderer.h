#pragma once
// The GLES 3 renderer, as the engine's render phase: the camera's view of every visible
// MeshRenderer (instanced by mesh and texture, lit by a sun with a shadow map, under a gradient
// sky), a planar reflection for a PlanarMirror, then every active canvas, the overlays on top.
// The platform creates it with a current GL context and its function loader, tells it the
// drawable size, and swaps buffers after the frame.
#include "GlApi.h"

#include "engine/core/Engine.h"
#include "engine/render/RenderScene.h"
#include "engine/render/RenderStats.h"
#include "engine/render/UiLayout.h"

#include <memory>
#include <string>
#include <vector>

namespace kb {

struct GlRendererOptions {
    bool shadows = true;
    // 0: 2048 on a GPU, 1024 on a software rasteriser (llvmpipe), where the map's pixels are
    // paid for by the CPU every frame.
    int shadowMapSize = 0;
};

class GlRenderer final : public EngineSystem {
public:
    // Null with `error` set when the context lacks what is needed (the caller falls back to
    // drawing nothing, never crashes).
    static std::unique_ptr<GlRenderer> create(Engine& engine, gl::GetProcAddress getProc, std::string& error,
                                              GlRendererOptions options = {});
    ~GlRenderer() override;
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // The drawable's size in pixels; 0 x 0 (minimised) draws nothing. The game fills it.
    void setViewport(int width, int height);
    // The drawable's size, and the part of it the game is drawn in (UiLayout::gameViewport); the
    // rest is dark bars. width() and height() are then the game's.
    void setViewport(int windowWidth, int windowHeight, const UiLayout::Viewport& game);
    int width() const { return m_width; }
    int height() const { return m_height; }

    void render() override;
    // Draws one frame into the default framebuffer.
    void drawFrame();
    const RenderStats& stats() const { return m_stats; }
    // The frame just drawn (call before the swap), rows top to bottom.
    bool readPixels(std::vector<uint8_t>& rgba, int& width, int& height);
    // Waits until the GPU has done everything asked of it (benchmarks time whole frames).
    void finish();
    // The context is gone (window closed first): from now on no GL call is made, not even to free.
    void contextLost();
    // "OpenGL ES 3.0 Mesa ... (llvmpipe ...)".
    std::string description() const;
    // Drawn by the CPU (llvmpipe, softpipe, SwiftShader): where a smaller frame pays off.
    bool softwareRasteriser() const;
    // What a slow device draws the world at: a share of the drawable's pixels in each direction
    // (0.25..1; the UI stays at full resolution) and the shadow map's size (0: the default for
    // this device). From the next frame on.
    void setQuality(float resolutionScale, int shadowMapSize);
    float resolutionScale() const;
    int shadowMapSize() const;

    struct Impl;
    struct FrameContext;

private:
    explicit GlRenderer(Engine& engine);
    Engine& m_engine;
    std::unique_ptr<Impl> m_impl;
    RenderStats m_stats;
    int m_width = 0, m_height = 0;        // the game's part of the drawable
    int m_x = 0, m_y = 0;                 // where that part starts
    int m_windowW = 0, m_windowH = 0;     // the whole drawable
};

} // namespace kb
