#pragma once
// GL copies of kb::Texture pixels, uploaded again whenever the texture's version changes.
#include "GlApi.h"

#include "engine/core/Assets.h"

#include <map>
#include <set>

namespace kb::gl {

// Gives `tex` (bound to GL_TEXTURE_2D on return) w x h RGBA8 storage with nothing in it, filtered
// linearly and clamped at its edges: what every target drawn into and sampled back is made as.
void allocateRgbaTarget(Api& api, GLuint tex, int w, int h);

class TextureCache {
public:
    void init(Api& api);
    // The GL texture for `tex` (uploaded now if new or changed); 0 for a texture without pixels.
    GLuint get(const Texture& tex);
    // A 1x1 white texture, for draws without one.
    GLuint white();
    void release(bool contextAlive);
    size_t size() const { return m_entries.size(); }
    int uploads() const { return m_uploads; }

private:
    struct Entry {
        GLuint id = 0;
        uint64_t version = 0;
        int width = 0, height = 0;
    };
    Api* m_api = nullptr;
    std::map<const Texture*, Entry> m_entries;
    std::set<const Texture*> m_warned;
    GLuint m_white = 0;
    int m_uploads = 0;
};

} // namespace kb::gl
