/*
 * Creates, refreshes and frees GL textures through the Api that init() stores, so init() must run
 * before get() or white(). get() finds a texture by its address and compares version and size to
 * choose between the stored id and an upload. An upload leaves its texture bound, but a cache hit
 * binds nothing, so callers bind the returned id themselves.
 */
#include "GlTextures.h"

#include "engine/core/Log.h"

namespace kb::gl {

void allocateRgbaTarget(Api& api, GLuint tex, int w, int h) {
    api.BindTexture(GL_TEXTURE_2D, tex);
    api.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Only level 0 exists, and GL's default minifying filter reads mipmaps: without this the
    // texture would be incomplete.
    api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    api.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void TextureCache::init(Api& api) { m_api = &api; }

GLuint TextureCache::get(const Texture& tex) {
    // A 2 x 2 texture needs 2 * 2 * 4 = 16 bytes; fewer would let the upload read past the end,
    // extra bytes are ignored.
    if (tex.width <= 0 || tex.height <= 0 || tex.rgba.size() < static_cast<size_t>(tex.width) * tex.height * 4) {
        if (m_warned.insert(&tex).second)
            logWarning("the texture '" + tex.name + "' has " + std::to_string(tex.rgba.size()) + " bytes for " + std::to_string(tex.width) +
                       " x " + std::to_string(tex.height) + " pixels; drawn without it");
        return 0;
    }
    Entry& e = m_entries[&tex];
    if (e.id && e.version == tex.version && e.width == tex.width && e.height == tex.height) return e.id;
    Api& gl = *m_api;
    // A changed texture keeps its id and only gets new storage, so nothing is leaked.
    if (!e.id) gl.GenTextures(1, &e.id);
    gl.BindTexture(GL_TEXTURE_2D, e.id);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex.width, tex.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, tex.rgba.data());
    gl.GenerateMipmap(GL_TEXTURE_2D);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    e.version = tex.version;
    e.width = tex.width;
    e.height = tex.height;
    ++m_uploads;
    return e.id;
}

GLuint TextureCache::white() {
    if (m_white) return m_white;
    Api& gl = *m_api;
    const uint8_t px[4] = {255, 255, 255, 255};
    gl.GenTextures(1, &m_white);
    gl.BindTexture(GL_TEXTURE_2D, m_white);
    gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    return m_white;
}

void TextureCache::release(bool contextAlive) {
    if (contextAlive && m_api) {
        for (auto& [tex, e] : m_entries)
            if (e.id) m_api->DeleteTextures(1, &e.id);
        if (m_white) m_api->DeleteTextures(1, &m_white);
    }
    // Ids are forgotten even when the context is gone, so a second release deletes nothing twice.
    m_entries.clear();
    m_white = 0;
}

} // namespace kb::gl
