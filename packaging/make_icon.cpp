// make_icon: draws the game's badge (the "logo" sprite art, the parking sign with a car that the
// splash shows) as the desktop icon, one square PNG per size. Run by the build.
// Usage: make_icon SIZE OUT.png
#include "engine/platform/PngWriter.h"
#include "engine/render/SpriteArt.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The art is premultiplied; a PNG is not.
std::vector<uint8_t> straightAlpha(const std::vector<uint8_t>& premultiplied) {
    std::vector<uint8_t> out(premultiplied);
    for (size_t i = 0; i + 3 < out.size(); i += 4) {
        const int a = out[i + 3];
        if (a == 0) {
            out[i] = out[i + 1] = out[i + 2] = 0;
            continue;
        }
        for (size_t c = 0; c < 3; ++c) out[i + c] = static_cast<uint8_t>(std::min(255, (out[i + c] * 255 + a / 2) / a));
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    int size = 0;
    if (argc == 3) std::from_chars(argv[1], argv[1] + std::char_traits<char>::length(argv[1]), size);
    if (argc != 3 || size < 16 || size > 1024) {
        std::fprintf(stderr, "usage: make_icon SIZE OUT.png   (SIZE from 16 to 1024)\n");
        return 2;
    }
    // The badge's shadow is drawn outside its rect, so the rect is the icon less the shadow's pad
    // on each side; the scale is chosen so that the badge and its shadow fill the square.
    const kb::ArtInfo info = kb::SpriteArt::info("logo");
    const float ppu = static_cast<float>(size) / (100.0f + 2.0f * info.shadowPad);
    const int pad = static_cast<int>(std::lround(info.shadowPad * ppu));
    const int inner = size - 2 * pad;
    kb::ArtImage art = kb::SpriteArt::draw("logo", inner, inner, ppu);
    // Whatever the rounding, the file is exactly SIZE x SIZE: the art centred, cut or padded.
    std::vector<uint8_t> square(static_cast<size_t>(size) * size * 4, 0);
    const int ox = (size - art.width) / 2, oy = (size - art.height) / 2;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const int sx = x - ox, sy = y - oy;
            if (sx < 0 || sy < 0 || sx >= art.width || sy >= art.height) continue;
            std::copy_n(art.at(sx, sy), 4, &square[(static_cast<size_t>(y) * size + x) * 4]);
        }
    return kb::writePng(argv[2], size, size, straightAlpha(square).data()) ? 0 : 1;
}
