#pragma once
// PNG and JPEG bytes into a Texture's RGBA pixels (stb_image underneath).
#include "engine/core/Assets.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kb {

// Neither side of a decoded image may be larger; bigger images are refused before any pixel is decoded.
inline constexpr int kMaxImageDimension = 4096;

// Replaces `into`'s size and pixels with the image's own (4 bytes a pixel, rows top to bottom) and bumps
// its version. On bytes that are not a PNG or JPEG this decoder can read, or an image over the size cap,
// `into` is left exactly as it was, one warning line names `what` and the reason, and the result is false.
[[nodiscard]] bool decodeImage(const uint8_t* data, size_t size, Texture& into, std::string_view what,
                               int maxDimension = kMaxImageDimension);

// The "missing image" look: a magenta and dark-grey checkerboard of `width` x `height` pixels (2x2-pixel
// squares), shown wherever an image could not be had, so the gap is visible instead of silently blank.
void fillMissingImage(Texture& into, int width, int height);

// The 8x8 missing-image texture of an asset table (the texture named "missing image", filled with
// the pattern on first use).
Texture* missingImageTexture(Assets& assets);

} // namespace kb
