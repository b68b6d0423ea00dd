/*
 * Looks assets up by name under one mutex, creating sprites, clips and textures empty on first
 * request and reading text assets from disk. Entries are held by unique_ptr and not removed here,
 * so the returned pointers stay valid as the tables grow.
 */
#include "Assets.h"

#include "Log.h"

#include <fstream>
#include <iterator>

namespace kb {

// The caller must hold the table's mutex. The same name gives the same pointer each time.
template <class T> static T* getOrMake(std::map<std::string, std::unique_ptr<T>>& table, const std::string& name) {
    auto it = table.find(name);
    if (it != table.end()) return it->second.get();
    auto v = std::make_unique<T>();
    v->name = name;
    T* raw = v.get();
    table.emplace(name, std::move(v));
    return raw;
}

Sprite* Assets::sprite(const std::string& name) {
    std::lock_guard lock(m_mutex);
    return getOrMake(m_sprites, name);
}
AudioClip* Assets::clip(const std::string& name) {
    std::lock_guard lock(m_mutex);
    return getOrMake(m_clips, name);
}
Texture* Assets::texture(const std::string& name) {
    std::lock_guard lock(m_mutex);
    return getOrMake(m_textures, name);
}
// Names may repeat here, since these textures go in a plain list that texture() does not search.
Texture* Assets::newTexture(std::string name) {
    std::lock_guard lock(m_mutex);
    auto t = std::make_unique<Texture>();
    t->name = std::move(name);
    m_anonymous.push_back(std::move(t));
    return m_anonymous.back().get();
}

TextAsset* Assets::text(const std::string& path) {
    std::lock_guard lock(m_mutex);
    auto it = m_texts.find(path);
    if (it != m_texts.end()) return it->second.get();
    // Refuses two dots anywhere, so a name like "a..b.txt" fails too.
    if (path.find("..") != std::string::npos) {
        logError("text asset path leaves the content folder: " + path);
        return nullptr;
    }
    std::ifstream in(m_contentDir + "/" + path, std::ios::binary);
    // Failures are not cached: the next request tries the file again.
    if (!in) {
        logError("cannot read text asset " + m_contentDir + "/" + path);
        return nullptr;
    }
    auto t = std::make_unique<TextAsset>();
    t->name = path;
    t->bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    TextAsset* raw = t.get();
    m_texts.emplace(path, std::move(t));
    return raw;
}

} // namespace kb
