#pragma once
// Assets, owned by an engine's asset table for the engine's life and referred to by name from
// scene files ("sprite name", "clip name", "text path"). Each engine has its own table
// (Engine::assets()), reading text assets from its own content folder.
// Backends (renderer, mixer) attach their own data by name; the models here are
// what the game code reads and writes.
#include "Math.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace kb {

struct Texture {
    std::string name;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba; // width * height * 4, rows top to bottom
    uint64_t version = 0;      // bumped whenever the pixels change
};

struct Sprite {
    std::string name;
    Texture* texture = nullptr; // none: drawn by the renderer's own art for this name
};

struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    std::vector<float> samples; // mono; filled by the audio backend's generator when empty
    bool loop = false;
};

struct TextAsset {
    std::string name;
    std::vector<uint8_t> bytes;
};

class Assets {
public:
    explicit Assets(std::string contentDir) : m_contentDir(std::move(contentDir)) {}
    Assets(const Assets&) = delete;
    Assets& operator=(const Assets&) = delete;

    Sprite* sprite(const std::string& name);
    AudioClip* clip(const std::string& name);
    Texture* texture(const std::string& name);
    // Reads content/<path> the first time; nullptr (and an error line) when it cannot be read.
    TextAsset* text(const std::string& path);
    const std::string& contentDir() const { return m_contentDir; }
    // A texture that is not in the table; owned by the table from now on.
    Texture* newTexture(std::string name);

private:
    std::mutex m_mutex;
    const std::string m_contentDir;
    std::map<std::string, std::unique_ptr<Sprite>> m_sprites;
    std::map<std::string, std::unique_ptr<AudioClip>> m_clips;
    std::map<std::string, std::unique_ptr<Texture>> m_textures;
    std::vector<std::unique_ptr<Texture>> m_anonymous;
    std::map<std::string, std::unique_ptr<TextAsset>> m_texts;
};

} // namespace kb
