/*
 * Rejects empty sizes and null pixels before stb_image_write runs; either failure gives one log
 * line and false.
 */
#include "PngWriter.h"

#include "engine/core/Log.h"

// The one compiled copy of stb_image_write, private to this file.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace kb {

bool writePng(const std::string& path, int width, int height, const uint8_t* rgba) {
    // The last argument is the bytes per row, without padding: 100 pixels wide gives 400.
    if (width <= 0 || height <= 0 || !rgba || !stbi_write_png(path.c_str(), width, height, 4, rgba, width * 4)) {
        logError("cannot write the PNG file " + path);
        return false;
    }
    return true;
}

} // namespace kb
