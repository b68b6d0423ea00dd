#pragma once
// Pixels to PNG files (stb_image_write): screenshots and test artefacts.
#include <cstdint>
#include <string>

namespace kb {

// Writes RGBA rows (top to bottom) as a PNG; false (and an error line) when it cannot be written.
[[nodiscard]] bool writePng(const std::string& path, int width, int height, const uint8_t* rgba);

} // namespace kb
