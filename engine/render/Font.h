#pragma once
// TrueType text for the UI: DejaVu Sans (regular and bold) from fonts-dejavu-core, found in a few
// known places, baked glyph by glyph into signed-distance bitmaps (stb_truetype) so one bake looks
// sharp at every size. Without the font files a built-in block font stands in (one error line),
// so text is never missing. Layout (wrapping, alignment, shrinking to fit) is here too, headless.
#include "engine/ui/Text.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kb {

struct Glyph {
    uint32_t codepoint = 0;
    int width = 0, height = 0;  // bitmap size, bake pixels
    std::vector<uint8_t> sdf;   // width * height, 128 on the outline, larger inside
    float xOffset = 0, yOffset = 0; // from the pen on the baseline to the bitmap's top-left (y down)
    float advance = 0;
    uint64_t id = 0;            // unique per glyph, for the renderer's atlas
};

struct PlacedGlyph {
    const Glyph* glyph;
    float x, y;  // top-left of the bitmap in pixels, y down from the top of the text block
    float scale; // bake pixels to screen pixels
};

struct TextLayout {
    std::vector<PlacedGlyph> glyphs;
    float width = 0, height = 0; // of the block, pixels
    float size = 0;              // the pixel size actually used (smaller when shrunk to fit)
    int lines = 0;
};

class Engine;

class Font {
public:
    // The fonts of `engine`: loaded on first use from its content folder's fonts/ or the system's,
    // with their own glyph caches.
    static Font& regular(Engine& engine);
    static Font& bold(Engine& engine);
    static Font& get(Engine& engine, bool isBold) { return isBold ? bold(engine) : regular(engine); }
    // Where the fonts are looked for, in order, for a game whose content is in `contentDir`.
    static std::vector<std::string> searchPaths(const std::string& contentDir);

    // True when a TrueType file was loaded; false: the block font stands in.
    bool trueType() const { return m_trueType; }
    const std::string& path() const { return m_path; }
    float bakeSize() const { return m_bakeSize; }

    // The glyph for a code point (baked on first use); '?' for one the font lacks.
    const Glyph& glyph(uint32_t codepoint);
    float lineHeight(float pixelSize) const;

    // Lays `utf8` out in a box `boxWidth` x `boxHeight` pixels: words wrap at the box's width,
    // '\n' breaks lines, lines are aligned by `align` and the block is centred vertically. When the
    // text still does not fit, the size shrinks (down to 30%) until it does.
    TextLayout layout(std::string_view utf8, float pixelSize, float boxWidth, float boxHeight, TextAlign align);
    // Width of one line at `pixelSize`, no wrapping.
    float measure(std::string_view utf8, float pixelSize);

    // Glyph ids count from `firstGlyphId`.
    Font(const std::string& contentDir, const std::string& fileName, uint64_t firstGlyphId = 1);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

private:
    struct Impl;
    TextLayout layoutOnce(const std::vector<uint32_t>& cps, float pixelSize, float boxWidth, TextAlign align, bool& overflow);
    void bakeBlockGlyph(Glyph& g);

    std::unique_ptr<Impl> m_impl;
    bool m_trueType = false;
    std::string m_path;
    float m_bakeSize = 48;
    float m_ascent = 38, m_descent = -10, m_lineGap = 2; // bake pixels
    std::map<uint32_t, std::unique_ptr<Glyph>> m_glyphs;
    uint64_t m_nextGlyphId;
};

// UTF-8 to code points; malformed bytes become U+FFFD.
std::vector<uint32_t> decodeUtf8(std::string_view text);

} // namespace kb
