#include "GlUi.h"

#include "Shaders.h"

#include "engine/core/Log.h"
#include "engine/render/TouchControlsModel.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <set>

namespace kb::gl {

namespace {

Color multiply(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

uint8_t toByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

// Sizes of pictures are rounded up a little, so a button that sinks when pressed does not
// rasterise its icon again every frame.
int bucket(float v) {
    int i = std::max(1, static_cast<int>(std::ceil(v)));
    int step = i <= 32 ? 2 : (i <= 128 ? 4 : 8);
    return (i + step - 1) / step * step;
}

// The look of a pressable element's own image: tinted by state.
Color stateTint(const GameObject& obj) {
    const Button* b = obj.get<Button>();
    const Toggle* t = obj.get<Toggle>();
    bool button = b && b->enabled(), toggle = t && t->enabled();
    if (!button && !toggle) return {1, 1, 1, 1};
    bool interactable = button ? b->interactable : t->interactable;
    Color base = button ? b->normalColor : Color{1, 1, 1, 1};
    if (!interactable) return button ? b->disabledColor : Color{0.6f, 0.6f, 0.6f, 0.7f};
    const UiPointerState& p = uiPointer(obj.engine());
    if (p.pressed.get() == &obj) return multiply(base, {0.8f, 0.8f, 0.82f, 1});
    if (p.hovered.get() == &obj) {
        return {base.r + (1 - base.r) * 0.12f, base.g + (1 - base.g) * 0.12f, base.b + (1 - base.b) * 0.12f, base.a};
    }
    return base;
}

} // namespace

bool Ui::init(Engine& engine, Api& api, TextureCache& textures, std::string& error) {
    m_engine = &engine;
    m_api = &api;
    m_textures = &textures;
    if (!m_program.build(api, shaderHeader(api), shaders::kUiVertex, shaders::kUiFragment, error)) return false;
    Api& gl = api;
    gl.GenVertexArrays(1, &m_vao);
    gl.GenBuffers(1, &m_vbo);
    gl.BindVertexArray(m_vao);
    gl.BindBuffer(GL_ARRAY_BUFFER, m_vbo);
    gl.EnableVertexAttribArray(0);
    gl.VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, x)));
    gl.EnableVertexAttribArray(1);
    gl.VertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, u)));
    gl.EnableVertexAttribArray(2);
    gl.VertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, rgba)));
    gl.EnableVertexAttribArray(3);
    gl.VertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(offsetof(Vertex, mode)));
    gl.BindVertexArray(0);
    return true;
}

void Ui::release(bool alive) {
    if (alive && m_api) {
        if (m_vbo) m_api->DeleteBuffers(1, &m_vbo);
        if (m_vao) m_api->DeleteVertexArrays(1, &m_vao);
        if (m_atlas) m_api->DeleteTextures(1, &m_atlas);
    } else {
        m_program.abandon();
    }
    m_vbo = m_vao = m_atlas = 0;
}

void Ui::resetAtlas() {
    m_shelves.clear();
    m_nextShelfY = 0;
    m_artEntries.clear();
    m_glyphEntries.clear();
    // A small white square for solid fills, at the corner.
    int x = 0, y = 0;
    place(4, 4, x, y);
    std::vector<uint8_t> white(4 * 4 * 4, 255);
    upload(x, y, 4, 4, white.data());
    m_whiteEntry = {x + 1, y + 1, 2, 2, {}};
}

bool Ui::place(int w, int h, int& x, int& y) {
    const int pad = 1; // keeps neighbours out of bilinear filtering
    int pw = w + 2 * pad, ph = h + 2 * pad;
    if (pw > m_atlasSize || ph > m_atlasSize) return false;
    for (auto& s : m_shelves) {
        if (ph <= s.height && s.x + pw <= m_atlasSize && ph * 10 >= s.height * 7) {
            x = s.x + pad;
            y = s.y + pad;
            s.x += pw;
            return true;
        }
    }
    if (m_nextShelfY + ph > m_atlasSize) return false;
    m_shelves.push_back({m_nextShelfY, ph, pw});
    x = pad;
    y = m_nextShelfY + pad;
    m_nextShelfY += ph;
    return true;
}

bool Ui::growAtlas() {
    if (m_atlasSize >= kAtlasSize) return false;
    Api& gl = *m_api;
    const int size = m_atlasSize * 2;
    GLuint bigger = 0, fbo = 0;
    gl.GenTextures(1, &bigger);
    allocateRgbaTarget(gl, bigger, size, size);
    // What is there already keeps its place: the old atlas is read through a framebuffer.
    GLint drawn = 0;
    gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &drawn);
    gl.GenFramebuffers(1, &fbo);
    gl.BindFramebuffer(GL_FRAMEBUFFER, fbo);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_atlas, 0);
    const bool copied = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (copied) gl.CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, m_atlasSize, m_atlasSize);
    gl.BindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(drawn));
    gl.DeleteFramebuffers(1, &fbo);
    gl.DeleteTextures(1, &m_atlas);
    m_atlas = bigger;
    m_currentTex = m_atlas;
    // The shelves go on into the new width, and new ones start below the old atlas.
    m_atlasSize = size;
    if (!copied) resetAtlas();
    return true;
}

bool Ui::makeRoom(int w, int h, int& x, int& y) {
    flush();
    while (growAtlas())
        if (place(w, h, x, y)) return true;
    resetAtlas();
    return place(w, h, x, y);
}

void Ui::upload(int x, int y, int w, int h, const uint8_t* rgba) {
    // A new entry goes where no queued quad looks, so the quads queued so far stay queued: drawing
    // them here would make every later upload wait for the drawing to finish (a software GL waits
    // for its rasteriser before it changes a texture in use), one element after another. flush()
    // binds the texture it draws with.
    m_api->BindTexture(GL_TEXTURE_2D, m_atlas);
    m_api->PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    m_api->TexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

const Ui::AtlasEntry* Ui::art(std::string_view name, int w, int h, float ppu) {
    ArtInfo info = SpriteArt::info(name);
    float ppuKey = std::round(ppu * 8.0f) / 8.0f;
    std::string key(name);
    if (info.kind == ArtKind::Picture) {
        key.push_back('|');
        key.append(std::to_string(w));
        key.push_back('x');
        key.append(std::to_string(h));
    }
    if (info.kind == ArtKind::Picture || info.kind == ArtKind::NineSlice) {
        key.push_back('@');
        key.append(std::to_string(ppuKey));
    }
    if (auto it = m_artEntries.find(key); it != m_artEntries.end()) return &it->second;
    ArtImage img = SpriteArt::draw(name, w, h, std::max(ppuKey, 0.125f));
    int x = 0, y = 0;
    if (!place(img.width, img.height, x, y) && !makeRoom(img.width, img.height, x, y)) return nullptr;
    upload(x, y, img.width, img.height, img.rgba.data());
    AtlasEntry e{x, y, img.width, img.height, std::move(img)};
    e.meta.rgba.clear();
    e.meta.rgba.shrink_to_fit();
    return &(m_artEntries[key] = std::move(e));
}

const Ui::AtlasEntry* Ui::glyphEntry(const Glyph& g) {
    if (auto it = m_glyphEntries.find(g.id); it != m_glyphEntries.end()) return &it->second;
    if (g.width <= 0 || g.height <= 0) return nullptr;
    int x = 0, y = 0;
    if (!place(g.width, g.height, x, y) && !makeRoom(g.width, g.height, x, y)) return nullptr;
    std::vector<uint8_t> rgba(static_cast<size_t>(g.width) * g.height * 4, 255);
    // Distances go in alpha under white; coverage is stored premultiplied, drawn as art.
    for (size_t i = 0; i < g.sdf.size(); ++i) {
        rgba[i * 4 + 3] = g.sdf[i];
        if (g.coverage) rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = g.sdf[i];
    }
    upload(x, y, g.width, g.height, rgba.data());
    return &(m_glyphEntries[g.id] = AtlasEntry{x, y, g.width, g.height, {}});
}

void Ui::begin(int w, int h, double t) {
    // No layout of the last frame is held any more: glyphs of sizes no longer drawn may go.
    Font::regular(*m_engine).trimRasterCache();
    Font::bold(*m_engine).trimRasterCache();
    m_width = w;
    m_height = h;
    m_time = t;
    if (!m_atlas) {
        // Made at the first frame, at the size that frame's screen needs: a splash at 1280 x 720
        // fills more than 512 x 512, and growing the atlas in the middle of the first frame draws
        // what is queued, copies it over and holds both textures at once.
        m_atlasSize = static_cast<int64_t>(w) * h > int64_t{640} * 480 ? 2 * kFirstAtlasSize : kFirstAtlasSize;
        m_api->GenTextures(1, &m_atlas);
        allocateRgbaTarget(*m_api, m_atlas, m_atlasSize, m_atlasSize);
        resetAtlas();
    }
    m_vertices.clear();
    m_drawCalls = 0;
    m_quadCount = 0;
    m_currentTex = m_atlas;
}

void Ui::useTexture(GLuint tex) {
    if (tex == m_currentTex) return;
    flush();
    m_currentTex = tex;
}

void Ui::flush() {
    if (m_vertices.empty()) return;
    Api& gl = *m_api;
    m_program.use();
    gl.Uniform2f(m_program.uniform("uScreen"), static_cast<float>(m_width), static_cast<float>(m_height));
    gl.Uniform1i(m_program.uniform("uTex"), 0);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(GL_TEXTURE_2D, m_currentTex ? m_currentTex : m_atlas);
    gl.BindVertexArray(m_vao);
    gl.BindBuffer(GL_ARRAY_BUFFER, m_vbo);
    gl.BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(m_vertices.size() * sizeof(Vertex)), m_vertices.data(), GL_STREAM_DRAW);
    gl.DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(m_vertices.size()));
    gl.BindVertexArray(0);
    ++m_drawCalls;
    m_vertices.clear();
}

int Ui::end() {
    flush();
    return m_drawCalls;
}

void Ui::emit(const Quad& q0, Color tint, float mode, float clipX, float rotation) {
    Quad q = q0;
    if (q.x0 >= clipX) return;
    if (q.x1 > clipX) {
        q.u1 = q.u0 + (q.u1 - q.u0) * (clipX - q.x0) / (q.x1 - q.x0);
        q.x1 = clipX;
    }
    uint8_t c[4] = {toByte(tint.r * tint.a), toByte(tint.g * tint.a), toByte(tint.b * tint.a), toByte(tint.a)};
    if (c[3] == 0 && mode != 0) return;
    float xs[4] = {q.x0, q.x1, q.x1, q.x0}, ys[4] = {q.y1, q.y1, q.y0, q.y0};
    float us[4] = {q.u0, q.u1, q.u1, q.u0}, vs[4] = {q.v0, q.v0, q.v1, q.v1};
    if (rotation != 0) {
        float cx = (q.x0 + q.x1) * 0.5f, cy = (q.y0 + q.y1) * 0.5f;
        float a = -rotation * kDegToRad, s = std::sin(a), co = std::cos(a);
        for (int i = 0; i < 4; ++i) {
            float dx = xs[i] - cx, dy = ys[i] - cy;
            xs[i] = cx + dx * co - dy * s;
            ys[i] = cy + dx * s + dy * co;
        }
    }
    static constexpr int order[6] = {0, 1, 2, 0, 2, 3};
    for (int i : order) {
        Vertex v{xs[i], ys[i], us[i], vs[i], {c[0], c[1], c[2], c[3]}, mode};
        m_vertices.push_back(v);
    }
    ++m_quadCount;
}

void Ui::solid(const Rect& r, Color colour) {
    useTexture(m_atlas);
    const float inv = 1.0f / static_cast<float>(m_atlasSize);
    float u = (static_cast<float>(m_whiteEntry.x) + 1) * inv, v = (static_cast<float>(m_whiteEntry.y) + 1) * inv;
    emit({r.x, r.y, r.x + r.w, r.y + r.h, u, v, u, v}, colour, 0, 1e9f);
}

void Ui::texture(const Texture& tex, const Rect& r, Color tint) {
    GLuint id = m_textures->get(tex);
    if (!id) return solid(r, tint);
    useTexture(id);
    emit({r.x, r.y, r.x + r.w, r.y + r.h, 0, 0, 1, 1}, tint, 3, 1e9f);
}

void Ui::sprite(std::string_view name, const Rect& r, Color tint, float ppu, float fill, float rotation) {
    if (r.w <= 0.5f || r.h <= 0.5f || fill <= 0 || tint.a <= 0.002f) return;
    ArtInfo info = SpriteArt::info(name);
    const float clipX = fill >= 1 ? 1e9f : r.x + r.w * fill;
    if (info.kind == ArtKind::Solid) {
        useTexture(m_atlas);
        const float inv = 1.0f / static_cast<float>(m_atlasSize);
        float u = (static_cast<float>(m_whiteEntry.x) + 1) * inv, v = (static_cast<float>(m_whiteEntry.y) + 1) * inv;
        emit({r.x, r.y, r.x + r.w, r.y + r.h, u, v, u, v}, tint, 0, clipX);
        return;
    }
    int bw = bucket(r.w), bh = bucket(r.h);
    // A picture bigger than a quarter of the largest atlas is drawn from a smaller raster, scaled up.
    const int cap = kAtlasSize / 2;
    if (info.kind == ArtKind::Picture && std::max(bw, bh) > cap) {
        float k = static_cast<float>(cap) / static_cast<float>(std::max(bw, bh));
        bw = bucket(static_cast<float>(bw) * k);
        bh = bucket(static_cast<float>(bh) * k);
        ppu *= k;
    }
    const AtlasEntry* e = art(name, bw, bh, ppu);
    if (!e) return;
    useTexture(m_atlas);
    const float inv = 1.0f / static_cast<float>(m_atlasSize);
    const ArtImage& m = e->meta;
    if (info.kind == ArtKind::Stretch) {
        emit({r.x, r.y, r.x + r.w, r.y + r.h, (static_cast<float>(e->x) + 0.5f) * inv, (static_cast<float>(e->y) + 0.5f) * inv,
              (static_cast<float>(e->x + e->w) - 0.5f) * inv, (static_cast<float>(e->y + e->h) - 0.5f) * inv},
             tint, 0, clipX);
        return;
    }
    if (info.kind == ArtKind::Picture) {
        float kx = r.w / static_cast<float>(bw), ky = r.h / static_cast<float>(bh);
        Quad q{r.x - static_cast<float>(m.padLeft) * kx, r.y - static_cast<float>(m.padBottom) * ky,
               r.x + r.w + static_cast<float>(m.padRight) * kx, r.y + r.h + static_cast<float>(m.padTop) * ky,
               static_cast<float>(e->x) * inv, static_cast<float>(e->y) * inv, static_cast<float>(e->x + e->w) * inv,
               static_cast<float>(e->y + e->h) * inv};
        emit(q, tint, 0, clipX, rotation);
        return;
    }
    // Nine slices over the rect grown by the shadow pad.
    float pl = static_cast<float>(m.padLeft), pr = static_cast<float>(m.padRight);
    float pt = static_cast<float>(m.padTop), pb = static_cast<float>(m.padBottom);
    float X0 = r.x - pl, X3 = r.x + r.w + pr, Y0 = r.y - pb, Y3 = r.y + r.h + pt;
    float sl = static_cast<float>(m.sliceLeft), sr = static_cast<float>(m.sliceRight);
    float st = static_cast<float>(m.sliceTop), sb = static_cast<float>(m.sliceBottom);
    float kx = std::min(1.0f, (X3 - X0) / (sl + sr)), ky = std::min(1.0f, (Y3 - Y0) / (st + sb));
    float xs[4] = {X0, X0 + sl * kx, X3 - sr * kx, X3};
    float ys[4] = {Y0, Y0 + sb * ky, Y3 - st * ky, Y3}; // bottom to top
    float us[4] = {static_cast<float>(e->x), static_cast<float>(e->x) + sl, static_cast<float>(e->x + e->w) - sr,
                   static_cast<float>(e->x + e->w)};
    // Atlas rows run top to bottom: the top slice comes first.
    float vs[4] = {static_cast<float>(e->y + e->h), static_cast<float>(e->y + e->h) - sb, static_cast<float>(e->y) + st,
                   static_cast<float>(e->y)};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (xs[i + 1] <= xs[i] || ys[j + 1] <= ys[j]) continue;
            emit({xs[i], ys[j], xs[i + 1], ys[j + 1], us[i] * inv, vs[j + 1] * inv, us[i + 1] * inv, vs[j] * inv}, tint, 0, clipX);
        }
}

void Ui::text(std::string_view utf8, const Rect& r, float sizePx, Color colour, TextAlign align, bool bold) {
    if (utf8.empty() || sizePx < 1 || colour.a <= 0.002f) return;
    Font& font = Font::get(*m_engine, bold);
    TextLayout t = font.layout(utf8, sizePx, r.w, r.h, align);
    // Glyphs rasterised for their size land on whole pixels, each bitmap pixel on one of the
    // screen's: no blur from filtering.
    const bool aligned = t.pixelAligned;
    const float left = aligned ? std::round(r.x) : r.x;
    const float top = aligned ? std::round(r.y + r.h) : r.y + r.h;
    const float inv = 1.0f / static_cast<float>(m_atlasSize);
    // Light text gets a dark shadow so it reads over pictures and the 3D view (soft from a
    // distance bake; from a raster, a lighter copy a whole pixel or two down).
    float lum = colour.r * 0.3f + colour.g * 0.59f + colour.b * 0.11f;
    bool shadow = lum > 0.55f;
    float off = std::max(1.0f, t.size * 0.045f);
    if (aligned) off = std::round(off);
    const float textMode = aligned ? 0.0f : 1.0f, shadowMode = aligned ? 0.0f : 2.0f;
    const float shadowAlpha = aligned ? 0.45f : 0.8f;
    // Glyphs first go into the atlas (which may flush), then quads are queued.
    std::vector<const AtlasEntry*> entries;
    entries.reserve(t.glyphs.size());
    for (auto& g : t.glyphs) entries.push_back(glyphEntry(*g.glyph));
    for (auto* e : entries)
        if (!e) return; // atlas trouble: skip this text rather than draw garbage
    useTexture(m_atlas);
    for (int pass = shadow ? 0 : 1; pass < 2; ++pass) {
        Color c = pass == 0 ? Color{0, 0, 0, colour.a * shadowAlpha} : colour;
        float dx = pass == 0 ? (aligned ? std::round(off * 0.5f) : off * 0.5f) : 0, dy = pass == 0 ? -off : 0;
        for (size_t i = 0; i < t.glyphs.size(); ++i) {
            const PlacedGlyph& g = t.glyphs[i];
            const AtlasEntry* e = glyphEntry(*g.glyph);
            if (!e) continue;
            float x0 = left + g.x + dx, y1 = top - g.y + dy;
            float x1 = x0 + static_cast<float>(g.glyph->width) * g.scale, y0 = y1 - static_cast<float>(g.glyph->height) * g.scale;
            emit({x0, y0, x1, y1, static_cast<float>(e->x) * inv, static_cast<float>(e->y) * inv, static_cast<float>(e->x + e->w) * inv,
                  static_cast<float>(e->y + e->h) * inv},
                 c, pass == 0 ? shadowMode : textMode, 1e9f);
        }
    }
}

void Ui::drawElement(const UiElement& e) {
    const GameObject& obj = *e.object;
    if (auto* img = obj.get<Image>(); img && img->enabled()) {
        Color tint = multiply(img->color, stateTint(obj));
        float fill = img->filled ? img->fillAmount() : 1.0f;
        Sprite* s = img->sprite;
        if (!s) {
            if (fill > 0) solid({e.rect.x, e.rect.y, e.rect.w * fill, e.rect.h}, tint);
        } else if (s->texture && !s->texture->rgba.empty()) {
            if (fill >= 1) {
                texture(*s->texture, e.rect, tint);
            } else if (fill > 0) {
                GLuint id = m_textures->get(*s->texture);
                if (id) {
                    useTexture(id);
                    emit({e.rect.x, e.rect.y, e.rect.x + e.rect.w, e.rect.y + e.rect.h, 0, 0, 1, 1}, tint, 3, e.rect.x + e.rect.w * fill);
                }
            }
        } else {
            float rot = SpriteArt::info(s->name).spins ? static_cast<float>(std::fmod(m_time * 300.0, 360.0)) : 0.0f;
            sprite(s->name, e.rect, tint, e.scale, fill, rot + img->rotation);
        }
    }
    if (auto* txt = obj.get<Text>(); txt && txt->enabled()) {
        Rect r = e.rect;
        text(txt->text, r, txt->fontSize * e.scale, txt->color, txt->align, txt->bold);
    }
    // The keyboard's current choice gets a ring, so Enter has a visible target.
    if (uiPointer(obj.engine()).keyboardFocus && EventSystem::currentSelected(obj.engine()) == &obj && isPressable(obj)) {
        float t = std::max(2.0f, 3.0f * e.scale);
        Color ring{1.0f, 0.82f, 0.2f, 0.95f};
        const Rect& r = e.rect;
        solid({r.x - t, r.y - t, r.w + 2 * t, t}, ring);
        solid({r.x - t, r.y + r.h, r.w + 2 * t, t}, ring);
        solid({r.x - t, r.y, t, r.h}, ring);
        solid({r.x + r.w, r.y, t, r.h}, ring);
    }
}

void Ui::drawLayout(const UiLayout& layout) {
    for (const UiElement& e : layout.elements()) {
        drawElement(e);
        // The driving controls sit in their canvas's order: a panel above them covers them.
        if (auto* tc = e.object->get<TouchControls>(); tc && tc->enabled() && TouchControlsModel::shown(layout) == &e)
            TouchControlsModel::of(*m_engine).draw(*this, layout);
    }
}

} // namespace kb::gl
