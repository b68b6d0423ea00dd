// Any bytes into the image decoder: it must never crash, read out of bounds or overflow, and its
// contract must hold either way: a success fills exactly width x height x 4 bytes within the cap,
// a refusal leaves the texture exactly as it was.
#include "engine/platform/ImageDecode.h"

#include <cstddef>
#include <cstdint>

namespace {
// Smaller than the game's cap so that each run stays quick; the checks are the same at any cap.
constexpr int kFuzzCap = 1024;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kb::Texture t;
    kb::fillMissingImage(t, 3, 2);
    const kb::Texture before = t;
    if (kb::decodeImage(data, size, t, "fuzz input", kFuzzCap)) {
        if (t.width < 1 || t.height < 1 || t.width > kFuzzCap || t.height > kFuzzCap) __builtin_trap();
        if (t.rgba.size() != static_cast<size_t>(t.width) * static_cast<size_t>(t.height) * 4) __builtin_trap();
        if (t.version != before.version + 1) __builtin_trap();
    } else {
        if (t.width != before.width || t.height != before.height || t.rgba != before.rgba ||
            t.version != before.version)
            __builtin_trap();
    }
    return 0;
}
