/*
 * Turns UTF-8 text into positioned glyph bitmaps, from a TrueType file when one loads and from a
 * built-in block font otherwise. Layout decodes the text, measures words to break lines, then
 * places glyphs taken from two caches filled on demand: distance fields by code point, and ink
 * coverage by code point and pixel size. The caches own their glyphs through pointers and take ids
 * from one counter, so a layout's pointers survive later insertions but not a trim. The
 * constructor settles the metrics and the kind of font before any glyph is baked.
 */
#include "Font.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Parallel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

// The one compiled copy of stb_truetype (and the block font), private to this file.
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wconversion"
#include <stb/stb_truetype.h>
#include <stb/stb_easy_font.h>
#pragma GCC diagnostic pop

namespace kb {

namespace {
constexpr int kSdfPadding = 6;
constexpr float kBlockUnit = 4.0f; // block-font units to bake pixels: 12-unit lines become 48 px
} // namespace

// The lead byte gives the length and the top bits, and each continuation byte adds six more: E2 82
// AC goes from 2 to 0x82 to 0x20AC.
std::vector<uint32_t> decodeUtf8(std::string_view s) {
    std::vector<uint32_t> out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        auto c = static_cast<unsigned char>(s[i]);
        uint32_t cp = 0xFFFD;
        size_t n = 1;
        if (c < 0x80) cp = c;
        else if ((c >> 5) == 6) { cp = c & 0x1F; n = 2; }
        else if ((c >> 4) == 14) { cp = c & 0x0F; n = 3; }
        else if ((c >> 3) == 30) { cp = c & 0x07; n = 4; }
        else { out.push_back(0xFFFD); ++i; continue; }
        // A sequence that would run past the end gives one U+FFFD and ends the decoding, so the
        // loop below never reads beyond the text.
        if (i + n > s.size()) { out.push_back(0xFFFD); break; }
        bool ok = true;
        for (size_t k = 1; k < n; ++k) {
            auto cc = static_cast<unsigned char>(s[i + k]);
            if ((cc >> 6) != 2) { ok = false; break; }
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Only the lead byte is skipped, so decoding resumes at the byte after it: C3 41 gives
        // U+FFFD and then 'A'.
        if (!ok) { out.push_back(0xFFFD); ++i; continue; }
        out.push_back(cp);
        i += n;
    }
    return out;
}

// `info` points into `bytes` once the font is initialised, so `bytes` must stay unchanged for as
// long as glyphs are baked.
struct Font::Impl {
    std::vector<unsigned char> bytes;
    stbtt_fontinfo info{};
    float scale = 1;
};

std::vector<std::string> Font::searchPaths(const std::string& contentDir) {
    std::vector<std::string> p;
    // An override from the environment comes first; a variable that is set but empty is ignored.
    if (const char* env = std::getenv("KB_FONT_DIR"); env && *env) p.emplace_back(env);
    if (!contentDir.empty()) p.push_back(contentDir + "/fonts");
    p.emplace_back("/usr/share/fonts/truetype/dejavu");
    p.emplace_back("/usr/share/fonts/dejavu");
    p.emplace_back("/usr/share/fonts/TTF");
    p.emplace_back("/usr/local/share/fonts");
    p.emplace_back("/System/Library/Fonts/Supplemental");
    return p;
}

Font::Font(const std::string& contentDir, const std::string& fileName, uint64_t firstGlyphId)
    : m_impl(std::make_unique<Impl>()), m_nextGlyphId(firstGlyphId) {
    std::string tried;
    for (const auto& dir : searchPaths(contentDir)) {
        std::string path = dir + "/" + fileName;
        tried += (tried.empty() ? "" : ", ") + dir;
        // Opened at the end so that tellg gives the size. A folder without the file is passed over
        // silently; only a file that opens but cannot be used is logged.
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        if (!in) continue;
        // In one read: a font is most of a megabyte, and the first frame waits for it.
        const std::streamoff size = in.tellg();
        m_impl->bytes.resize(size > 0 ? static_cast<size_t>(size) : 0);
        in.seekg(0);
        if (!in.read(reinterpret_cast<char*>(m_impl->bytes.data()), static_cast<std::streamsize>(m_impl->bytes.size())))
            m_impl->bytes.clear();
        if (m_impl->bytes.empty() || !stbtt_InitFont(&m_impl->info, m_impl->bytes.data(), stbtt_GetFontOffsetForIndex(m_impl->bytes.data(), 0))) {
            logError("the font file " + path + " is not a TrueType font; looking further");
            m_impl->bytes.clear();
            continue;
        }
        m_trueType = true;
        m_path = path;
        break;
    }
    if (!m_trueType) {
        logError("no TrueType font " + fileName + " found (looked in " + tried + "); text is drawn with the built-in block font");
        // These add up to 12 units, or 48 bake pixels, the same as the bake size, so a block-font
        // line is exactly as high as the requested pixel size.
        m_ascent = 9 * kBlockUnit;
        m_descent = -3 * kBlockUnit;
        m_lineGap = 0;
        return;
    }
    // This scale makes ascent minus descent equal the bake size. The descent is negative, below
    // the baseline, which is why lineHeight subtracts it.
    m_impl->scale = stbtt_ScaleForPixelHeight(&m_impl->info, m_bakeSize);
    int asc = 0, desc = 0, gap = 0;
    stbtt_GetFontVMetrics(&m_impl->info, &asc, &desc, &gap);
    m_ascent = static_cast<float>(asc) * m_impl->scale;
    m_descent = static_cast<float>(desc) * m_impl->scale;
    m_lineGap = static_cast<float>(gap) * m_impl->scale;
}

// Defined here because destroying the unique_ptr needs the complete Impl.
Font::~Font() = default;

namespace {
// The fonts of one engine, loaded when first asked for.
struct EngineFonts {
    explicit EngineFonts(Engine& e) : contentDir(e.assets().contentDir()) {}
    std::string contentDir;
    std::unique_ptr<Font> regular, bold;
};
// The renderer keys its atlas by glyph id: the two fonts of an engine count from far apart.
Font& load(std::unique_ptr<Font>& slot, const std::string& contentDir, const char* file, uint64_t firstId) {
    // The file name and first id matter only on the first call for a slot; after that the same
    // font is returned.
    if (!slot) slot = std::make_unique<Font>(contentDir, file, firstId);
    return *slot;
}
} // namespace

Font& Font::regular(Engine& engine) {
    auto& f = engine.context<EngineFonts>();
    return load(f.regular, f.contentDir, "DejaVuSans.ttf", 1);
}

Font& Font::bold(Engine& engine) {
    auto& f = engine.context<EngineFonts>();
    return load(f.bold, f.contentDir, "DejaVuSans-Bold.ttf", uint64_t{1} << 40);
}

// Draws into the distance-field slot with plain values, 255 inside a quad and 0 outside, so the
// edges carry no gradient. Code points outside printable ASCII get the shape of '?'. It uses
// m_ascent, so the block metrics must be set first.
void Font::bakeBlockGlyph(Glyph& g) {
    char text[2] = {static_cast<char>(g.codepoint >= 32 && g.codepoint < 127 ? g.codepoint : '?'), 0};
    char buffer[64 * 64]; // one character takes a few dozen quads of 64 bytes at most
    int quads = stb_easy_font_print(0, 0, text, nullptr, buffer, sizeof(buffer));
    g.advance = static_cast<float>(stb_easy_font_width(text)) * kBlockUnit + kBlockUnit;
    // The padding goes on all sides and the offsets take it back: the bitmap is 44 by 60, and its
    // top-left sits 6 left of the pen and 42 above the baseline.
    const int pad = kSdfPadding;
    g.width = static_cast<int>(8 * kBlockUnit) + 2 * pad;
    g.height = static_cast<int>(12 * kBlockUnit) + 2 * pad;
    g.xOffset = -static_cast<float>(pad);
    g.yOffset = -m_ascent - static_cast<float>(pad);
    g.sdf.assign(static_cast<size_t>(g.width) * g.height, 0);
    for (int q = 0; q < quads; ++q) {
        // A quad is four 16-byte vertices of x, y, z and colour, so floats 0 and 1 are one corner
        // and 8 and 9 the opposite one. A left edge at unit 1 starts at pixel 6 + 4 = 10.
        const float* v = reinterpret_cast<const float*>(buffer + q * 64);
        float x0 = v[0], y0 = v[1], x1 = v[8], y1 = v[9];
        int px0 = pad + static_cast<int>(x0 * kBlockUnit), px1 = pad + static_cast<int>(x1 * kBlockUnit);
        int py0 = pad + static_cast<int>(y0 * kBlockUnit), py1 = pad + static_cast<int>(y1 * kBlockUnit);
        for (int y = std::max(py0, 0); y < std::min(py1, g.height); ++y)
            for (int x = std::max(px0, 0); x < std::min(px1, g.width); ++x) g.sdf[static_cast<size_t>(y) * g.width + x] = 255;
    }
}

std::unique_ptr<Glyph> Font::bakeTrueType(uint32_t cp) const {
    int index = stbtt_FindGlyphIndex(&m_impl->info, static_cast<int>(cp));
    // Index 0 means the font lacks the character. '?' is let through even then, because glyph()
    // falls back to it and would otherwise call itself without end.
    if (index == 0 && cp != ' ' && cp != '?') return nullptr;
    auto g = std::make_unique<Glyph>();
    g->codepoint = cp;
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&m_impl->info, index, &adv, &lsb);
    g->advance = static_cast<float>(adv) * m_impl->scale;
    int w = 0, h = 0, xo = 0, yo = 0;
    // The value drops by 128 / 6, about 21.3, per pixel outside the outline: 3 pixels out it is
    // 64, and it reaches 0 just at the edge of the padding.
    unsigned char* sdf = stbtt_GetGlyphSDF(&m_impl->info, m_impl->scale, index, kSdfPadding, 128,
                                           128.0f / static_cast<float>(kSdfPadding), &w, &h, &xo, &yo);
    // A blank glyph such as the space has no field; it keeps its advance and a zero size, which
    // layout takes as nothing to draw.
    if (sdf) {
        g->width = w;
        g->height = h;
        g->xOffset = static_cast<float>(xo);
        g->yOffset = static_cast<float>(yo);
        g->sdf.assign(sdf, sdf + static_cast<size_t>(w) * h);
        stbtt_FreeSDF(sdf, nullptr);
    }
    return g;
}

const Glyph& Font::glyph(uint32_t cp) {
    if (auto it = m_glyphs.find(cp); it != m_glyphs.end()) return *it->second;
    std::unique_ptr<Glyph> g;
    if (!m_trueType) {
        g = std::make_unique<Glyph>();
        g->codepoint = cp;
        bakeBlockGlyph(*g);
    } else if (!(g = bakeTrueType(cp))) {
        // Not in the font: drawn as its question mark.
        const Glyph& q = glyph('?');
        // The copy keeps the id of '?', so both code points share one atlas entry; caching it
        // under `cp` saves searching the font again.
        auto copy = std::make_unique<Glyph>(q);
        copy->codepoint = cp;
        return *(m_glyphs[cp] = std::move(copy));
    }
    g->id = m_nextGlyphId++;
    return *(m_glyphs[cp] = std::move(g));
}

namespace {
// How much of a bitmap's ink sits in solid pixels rather than smeared over half-inked ones.
float sharpness(const std::vector<uint8_t>& coverage) {
    // Squaring favours full pixels: one pixel of 255 scores 65025, while the same ink split into
    // 128 and 127 scores 32513.
    float s = 0;
    for (uint8_t v : coverage) s += static_cast<float>(v) * static_cast<float>(v);
    return s;
}
constexpr float kShifts[4] = {0, 0.25f, 0.5f, 0.75f};
} // namespace

namespace {
// Rasterises glyph `index` at `scale` with its outline moved (dx, dy) pixels (dy down).
void rasterise(const stbtt_fontinfo& info, int index, float scale, float dx, float dy, Glyph& g) {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // The box must be taken with the same shift as the bitmap, since a fraction of a pixel can add
    // a row or column.
    stbtt_GetGlyphBitmapBoxSubpixel(&info, index, scale, scale, dx, dy, &x0, &y0, &x1, &y1);
    g.width = std::max(0, x1 - x0);
    g.height = std::max(0, y1 - y0);
    g.xOffset = static_cast<float>(x0);
    g.yOffset = static_cast<float>(y0);
    g.sdf.assign(static_cast<size_t>(g.width) * g.height, 0);
    if (g.width > 0 && g.height > 0)
        stbtt_MakeGlyphBitmapSubpixel(&info, g.sdf.data(), g.width, g.height, g.width, scale, scale, dx, dy, index);
}
} // namespace

const Glyph& Font::glyphAt(uint32_t cp, int pixels) {
    if (!m_trueType) return glyph(cp);
    // The limit also keeps the size within the key's low 12 bits, so two sizes or code points
    // cannot share a key.
    pixels = std::clamp(pixels, 1, 1024);
    const uint64_t key = (static_cast<uint64_t>(cp) << 12) | static_cast<uint64_t>(pixels);
    if (auto it = m_raster.find(key); it != m_raster.end()) return *it->second;
    const stbtt_fontinfo& info = m_impl->info;
    int index = stbtt_FindGlyphIndex(&info, static_cast<int>(cp));
    // Returns the '?' glyph itself, with its codepoint and id, and stores nothing under the
    // missing character's key. The test on '?' ends the recursion.
    if (index == 0 && cp != ' ' && cp != '?') return glyphAt('?', pixels);
    const float scale = stbtt_ScaleForPixelHeight(&info, static_cast<float>(pixels));
    // The rows: one shift for the whole size, so every glyph keeps the same baseline; the one
    // that lands the bars of a few capitals with many of them on whole rows.
    auto row = m_rowShift.find(pixels);
    // Worked out once per size, at the cost of 20 trial bitmaps, then remembered even when the
    // raster cache is cleared.
    if (row == m_rowShift.end()) {
        float best = -1, bestShift = 0;
        for (float dy : kShifts) {
            float sum = 0;
            for (char probe : {'E', 'H', 'Z', 'e', 'o'}) {
                Glyph t;
                rasterise(info, stbtt_FindGlyphIndex(&info, probe), scale, 0, dy, t);
                sum += sharpness(t.sdf);
            }
            // The margin makes near ties go to the earlier, smaller shift.
            if (sum > best + 1e-3f) {
                best = sum;
                bestShift = dy;
            }
        }
        row = m_rowShift.emplace(pixels, bestShift).first;
    }
    // The columns: the shift of this glyph that lands its stems best.
    auto g = std::make_unique<Glyph>();
    // Below any score, so a blank glyph scoring 0 is still taken at the first shift.
    float best = -1;
    for (float dx : kShifts) {
        Glyph t;
        rasterise(info, index, scale, dx, row->second, t);
        const float s = sharpness(t.sdf);
        if (s > best + 1e-3f) {
            best = s;
            *g = std::move(t);
            // Set after the move, which overwrites the whole glyph with the trial's zero shift.
            g->shift = dx;
        }
    }
    g->codepoint = cp;
    g->id = m_nextGlyphId++;
    g->coverage = true;
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&info, index, &adv, &lsb);
    g->advance = static_cast<float>(adv) * scale;
    return *(m_raster[key] = std::move(g));
}

// Drops everything at once rather than the oldest. Ids keep counting up, so a glyph rasterised
// again gets a new one and never matches an old atlas entry.
void Font::trimRasterCache(size_t keep) {
    if (m_raster.size() > keep) m_raster.clear();
}

void Font::bakeAtOnce(const std::vector<uint32_t>& cps) {
    if (!m_trueType) return;
    std::vector<uint32_t> missing;
    // Repeats are dropped here, so no glyph is baked twice in one batch.
    for (uint32_t cp : cps)
        if (!m_glyphs.count(cp) && std::find(missing.begin(), missing.end(), cp) == missing.end()) missing.push_back(cp);
    if (missing.size() < 2) return;
    // Each glyph's distance field is worked out on its own from the font's (unchanging) outlines.
    std::vector<std::unique_ptr<Glyph>> baked(missing.size());
    // The tasks only read the font and each writes its own slot; ids and the map are touched
    // afterwards, on the calling thread, so neither needs a lock.
    parallelFor(static_cast<int>(missing.size()), [&](int i) { baked[static_cast<size_t>(i)] = bakeTrueType(missing[static_cast<size_t>(i)]); });
    // A null is a character the font lacks; glyph() gives it the '?' copy when it is asked for.
    for (auto& g : baked)
        if (g) {
            g->id = m_nextGlyphId++;
            const uint32_t cp = g->codepoint;
            m_glyphs[cp] = std::move(g);
        }
}

float Font::lineHeight(float px) const { return (m_ascent - m_descent + m_lineGap) * px / m_bakeSize; }

// Scales the 48-pixel bake's advances, so at 24 pixels each counts half. Small sizes are not
// rounded to whole pixels here as they are in layoutOnce.
float Font::measure(std::string_view utf8, float px) {
    float w = 0, s = px / m_bakeSize;
    const std::vector<uint32_t> cps = decodeUtf8(utf8);
    bakeAtOnce(cps);
    for (uint32_t cp : cps) w += glyph(cp).advance * s;
    return w;
}

TextLayout Font::layoutOnce(const std::vector<uint32_t>& cps, float px, float boxW, TextAlign align, bool& overflow) {
    TextLayout out;
    // Small text is rasterised for its size, on whole pixels: its size is a whole number of them.
    const bool raster = m_trueType && px <= kRasterMaxPixels;
    const int rasterPixels = std::max(1, static_cast<int>(std::lround(px)));
    if (raster) px = static_cast<float>(rasterPixels);
    out.size = px;
    out.pixelAligned = raster;
    const float s = px / m_bakeSize;
    overflow = false;
    struct Line {
        size_t begin, end;
        float width;
    };
    std::vector<Line> lines;
    size_t lineStart = 0;
    float lineW = 0;
    size_t i = 0;
    // A rasterised glyph carries its advance at its size: small text needs no distance bake.
    auto advanceOf = [&](uint32_t cp) { return raster ? glyphAt(cp, rasterPixels).advance : glyph(cp).advance * s; };
    // The end counts as a line break, so empty text still gives one line and "a\n" gives two.
    while (i <= cps.size()) {
        if (i == cps.size() || cps[i] == '\n') {
            lines.push_back({lineStart, i, lineW});
            lineStart = i + 1;
            lineW = 0;
            ++i;
            continue;
        }
        // The next word and the spaces before it.
        size_t j = i;
        float spaceW = 0, wordW = 0;
        while (j < cps.size() && cps[j] == ' ') spaceW += advanceOf(cps[j++]);
        size_t wordStart = j;
        while (j < cps.size() && cps[j] != ' ' && cps[j] != '\n') wordW += advanceOf(cps[j++]);
        // A word alone on its line is never wrapped, however wide. With a box of 100 and a line of
        // 80, a space of 5 and a word of 15 fit, but a word of 16 moves down.
        if (boxW > 0 && lineW > 0 && lineW + spaceW + wordW > boxW + 0.5f) {
            lines.push_back({lineStart, i, lineW});
            // The new line starts at the word, so the spaces at the break belong to neither line.
            lineStart = wordStart;
            lineW = wordW;
        } else {
            lineW += spaceW + wordW;
        }
        // Wrapping cannot help a word wider than the box; the caller learns of it through this
        // flag.
        if (boxW > 0 && wordW > boxW + 0.5f) overflow = true;
        i = j;
    }
    const float lh = lineHeight(px);
    out.lines = static_cast<int>(lines.size());
    out.height = lh * static_cast<float>(lines.size());
    for (size_t li = 0; li < lines.size(); ++li) {
        const Line& ln = lines[li];
        // Trailing spaces do not count for alignment.
        float w = ln.width;
        for (size_t k = ln.end; k > ln.begin && cps[k - 1] == ' '; --k) w -= advanceOf(' ');
        out.width = std::max(out.width, w);
        float x = 0;
        if (boxW > 0) {
            if (align == TextAlign::Center) x = (boxW - w) * 0.5f;
            else if (align == TextAlign::Right) x = boxW - w;
        }
        float baseline = lh * static_cast<float>(li) + (m_ascent + m_lineGap * 0.5f) * s;
        // Rounded per line from the exact height, so the error never exceeds half a pixel and does
        // not build up down the block.
        if (raster) baseline = std::round(baseline);
        for (size_t k = ln.begin; k < ln.end; ++k) {
            if (raster) {
                // The whole pixel that puts the glyph's outline, shifted as rasterised, nearest the pen.
                const Glyph& r = glyphAt(cps[k], rasterPixels);
                // With the pen at 10.5 and a shift of 0.75 the origin is 10 and the outline lies
                // at 10.75, a quarter pixel off. The pen itself stays fractional, so rounding does
                // not add up along the line.
                const float origin = std::round(x - r.shift);
                if (r.width > 0 && cps[k] != ' ') out.glyphs.push_back({&r, origin + r.xOffset, baseline + r.yOffset, 1.0f});
                x += r.advance;
                continue;
            }
            const Glyph& g = glyph(cps[k]);
            if (g.width > 0 && cps[k] != ' ') out.glyphs.push_back({&g, x + g.xOffset * s, baseline + g.yOffset * s, s});
            x += g.advance * s;
        }
    }
    return out;
}

TextLayout Font::layout(std::string_view utf8, float px, float boxW, float boxH, TextAlign align) {
    std::vector<uint32_t> cps = decodeUtf8(utf8);
    bakeAtOnce(cps);
    const float minPx = px * 0.3f;
    bool overflow = false;
    TextLayout t = layoutOnce(cps, px, boxW, align, overflow);
    while ((overflow || (boxH > 0 && t.height > boxH * 1.05f)) && t.size * 0.9f >= minPx) {
        t = layoutOnce(cps, t.size * 0.9f, boxW, align, overflow);
    }
    // Centred vertically in the box.
    float dy = boxH > 0 ? (boxH - t.height) * 0.5f : 0;
    // A fractional offset would take rasterised glyphs off the whole pixels they were placed on.
    if (t.pixelAligned) dy = std::round(dy);
    for (auto& g : t.glyphs) g.y += dy;
    return t;
}

} // namespace kb
