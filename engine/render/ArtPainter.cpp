/*
 * Holds the tile-skipping switch that all painters share, and turns a painter's float canvas into
 * an 8-bit image.
 */
#include "ArtPainter.h"

namespace kb::art {

namespace {
std::atomic<bool> g_skipFarTiles{true};
} // namespace

void Painter::setSkipsFarTiles(bool on) { g_skipFarTiles.store(on, std::memory_order_relaxed); }
bool Painter::skipsFarTiles() { return g_skipFarTiles.load(std::memory_order_relaxed); }

ArtImage Painter::finish() const {
    ArtImage img;
    img.width = m_w;
    img.height = m_h;
    img.rgba.resize(m_px.size());
    for (size_t i = 0; i < m_px.size(); ++i) {
        float v = std::clamp(m_px[i], 0.0f, 1.0f);
        // Adding 0.5 rounds to nearest: a component of 0.5 gives 128, not 127.
        img.rgba[i] = static_cast<uint8_t>(v * 255.0f + 0.5f);
    }
    return img;
}

} // namespace kb::art
