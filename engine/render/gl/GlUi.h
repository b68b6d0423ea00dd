#pragma once
// The UI pass: canvases, on-screen controls and overlays as textured quads in one dynamic vertex
// buffer. Sprite art and glyphs share one atlas texture, so a whole screen is usually one or two
// draw calls; a sprite with a texture of its own starts a new call.
#include "GlApi.h"
#include "GlProgram.h"
#include "GlTextures.h"

#include "engine/render/Font.h"
#include "engine/render/SpriteArt.h"
#include "engine/render/UiLayout.h"
#include "engine/render/UiPainter.h"

#include <map>
#include <string>
#include <vector>

namespace kb::gl {

class Ui final : public UiPainter {
public:
    // Draws the UI of `engine` (its pointer's looks, its selection, its on-screen controls, its fonts).
    bool init(Engine& engine, Api& api, TextureCache& textures, std::string& error);
    void release(bool contextAlive);

    void begin(int widthPx, int heightPx, double timeSeconds);
    void drawLayout(const UiLayout& layout);
    // Draws what is queued; returns the number of draw calls.
    int end();
    int quads() const { return m_quadCount; }

    // UiPainter
    void sprite(std::string_view artName, const Rect& px, Color tint, float scale, float fill = 1,
                float rotationDegrees = 0) override;
    void texture(const Texture& tex, const Rect& px, Color tint) override;
    void text(std::string_view utf8, const Rect& px, float sizePx, Color colour, TextAlign align, bool bold) override;
    void solid(const Rect& px, Color colour) override;

private:
    struct Vertex {
        float x, y, u, v;
        uint8_t rgba[4];
        float mode;
    };
    struct AtlasEntry {
        int x = 0, y = 0, w = 0, h = 0;
        ArtImage meta; // slices and pads (pixels dropped after upload)
    };
    struct Quad {
        float x0, y0, x1, y1; // pixels, bottom-left origin
        float u0, v0, u1, v1; // u0,v0 at (x0, y1): the top-left
    };

    const AtlasEntry* art(std::string_view name, int w, int h, float ppu);
    const AtlasEntry* glyphEntry(const Glyph& g);
    bool place(int w, int h, int& x, int& y);
    // Room for a w x h entry: a bigger atlas with the same contents, or a fresh one. Draws what is
    // queued first (its coordinates are for the atlas as it was).
    bool makeRoom(int w, int h, int& x, int& y);
    bool growAtlas();
    void resetAtlas();
    void upload(int x, int y, int w, int h, const uint8_t* rgba);
    void useTexture(GLuint tex);
    void emit(const Quad& q, Color tint, float mode, float clipX, float rotation = 0);
    void flush();
    void drawElement(const UiElement& e);

    Engine* m_engine = nullptr;
    Api* m_api = nullptr;
    TextureCache* m_textures = nullptr;
    Program m_program;
    GLuint m_vao = 0, m_vbo = 0, m_atlas = 0;
    // The atlas starts small (twice that on a screen larger than 640 x 480) and doubles, its
    // contents kept, whenever it is full, up to kAtlasSize; full at that size, it starts afresh.
    static constexpr int kFirstAtlasSize = 512;
    static constexpr int kAtlasSize = 2048;
    int m_atlasSize = kFirstAtlasSize;
    // Shelf packing: each shelf is a row of the atlas filled left to right.
    struct Shelf {
        int y, height, x;
    };
    std::vector<Shelf> m_shelves;
    int m_nextShelfY = 0;
    std::map<std::string, AtlasEntry> m_artEntries;
    std::map<uint64_t, AtlasEntry> m_glyphEntries;
    AtlasEntry m_whiteEntry;
    std::vector<Vertex> m_vertices;
    GLuint m_currentTex = 0;
    int m_width = 0, m_height = 0;
    double m_time = 0;
    int m_drawCalls = 0;
    int m_quadCount = 0;
};

} // namespace kb::gl
