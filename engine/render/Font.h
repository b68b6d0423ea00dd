#pragma once
// TrueType text for the UI: DejaVu Sans (regular and bold) from fonts-dejavu-core, found in a few
// known places. Text up to kRasterMaxPixels is rasterised glyph by glyph for the size it is drawn
// at and put on whole pixels, so small text in a small window stays crisp; larger text scales one
// signed-distance bake per glyph (stb_truetype), sharp as it grows. stb_truetype does not hint, so
// the raster does a little of what hinting does: each size's outlines are shifted by the part of a
// pixel that lands most of its glyphs' bars on whole rows, and each glyph by the part that lands
// most of its stems on whole columns (a glyph then sits up to half a pixel from its pen). Without
// the font files a built-in block font stands in (one error line), so text is never missing.
// Layout (wrapping, alignment, shrinking to fit) is here too, headless.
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
    std::vector<uint8_t> sdf;   // width * height, 128 on the outline, larger inside (coverage: ink)
    bool coverage = false;      // rasterised for its size: `sdf` is ink coverage, drawn 1:1
    float shift = 0;            // coverage: how far right of a whole pixel its outline was put
    float xOffset = 0, yOffset = 0; // from the pen on the baseline to the bitmap's top-left (y down)
    float advance = 0;
    uint64_t id = 0;            // unique per glyph, for the renderer's atlas
};

struct PlacedGlyph {
    const Glyph* glyph;
    float x, y;  // top-left of the bitmap in pixels, y down from the top of the text block
    float scale; // bitmap pixels to screen pixels (1 for a rasterised glyph)
};

struct TextLayout {
    std::vector<PlacedGlyph> glyphs;
    float width = 0, height = 0; // of the block, pixels
    float size = 0;              // the pixel size actually used (smaller when shrunk to fit)
    int lines = 0;
    // The glyphs are rasterised for `size` and sit on whole pixels from the box's corner: draw the
    // box at a whole pixel and each bitmap 1:1.
    bool pixelAligned = false;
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
    // Sizes up to this are rasterised for the size drawn.
    static constexpr float kRasterMaxPixels = 96;
    // The glyph rasterised at `pixels` (line height as for layout()), shifted as said above. The
    // block font has only its distance bake.
    const Glyph& glyphAt(uint32_t codepoint, int pixels);
    // Rasterised glyphs kept (every size a resized window asked for adds some).
    size_t rasterGlyphCount() const { return m_raster.size(); }
    // Forgets the rasterised glyphs once more than `keep` have piled up. Only where no TextLayout
    // is held (between frames): layouts point at glyphs.
    void trimRasterCache(size_t keep = 4096);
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
    // The glyph of `codepoint` from the TrueType file (no id yet); null when the font lacks it.
    std::unique_ptr<Glyph> bakeTrueType(uint32_t codepoint) const;
    // Bakes the glyphs of `codepoints` not baked yet, on several cores at once.
    void bakeAtOnce(const std::vector<uint32_t>& codepoints);

    std::unique_ptr<Impl> m_impl;
    bool m_trueType = false;
    std::string m_path;
    float m_bakeSize = 48;
    float m_ascent = 38, m_descent = -10, m_lineGap = 2; // bake pixels
    std::map<uint32_t, std::unique_ptr<Glyph>> m_glyphs;
    std::map<uint64_t, std::unique_ptr<Glyph>> m_raster; // by code point and size
    std::map<int, float> m_rowShift;                     // by size: the outlines' shift down
    uint64_t m_nextGlyphId;
};

// UTF-8 to code points; malformed bytes become U+FFFD.
std::vector<uint32_t> decodeUtf8(std::string_view text);

} // namespace kb
