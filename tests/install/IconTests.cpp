// The desktop icons the build draws from the game's badge art: square at each size, the badge on a
// clear ground, its blue sign and yellow car where the splash shows them.
#include "engine/platform/ImageDecode.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

using namespace kb;

namespace {

const uint8_t* pixel(const Texture& t, double fx, double fy) {
    const int x = static_cast<int>(fx * (t.width - 1)), y = static_cast<int>(fy * (t.height - 1));
    return &t.rgba[(static_cast<size_t>(y) * t.width + x) * 4];
}

TEST(Icon, EachSizeIsTheBadgeOnAClearGround) {
    for (int size : {48, 128, 256}) {
        const std::string path =
            std::string(KB_ICON_DIR) + "/" + std::to_string(size) + "x" + std::to_string(size) + "/" + KB_APP_ID + ".png";
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        std::vector<uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
        Texture t;
        ASSERT_TRUE(decodeImage(bytes.data(), bytes.size(), t, path)) << path;
        EXPECT_EQ(t.width, size) << path;
        EXPECT_EQ(t.height, size) << path;
        for (auto [fx, fy] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}})
            EXPECT_EQ(pixel(t, fx, fy)[3], 0) << path << ": a corner at " << fx << "," << fy << " is not clear";
        // Left of the letter, inside the sign: the sign's blue, opaque.
        const uint8_t* sign = pixel(t, 0.22, 0.5);
        EXPECT_EQ(sign[3], 255) << path;
        EXPECT_GT(sign[2], sign[0] + 80) << path << ": not blue";
        // The car, bottom right of the sign: yellow.
        const uint8_t* car = pixel(t, 0.56, 0.74);
        EXPECT_EQ(car[3], 255) << path;
        EXPECT_GT(car[0], 200) << path << ": not yellow";
        EXPECT_GT(car[1], 150) << path << ": not yellow";
        EXPECT_LT(car[2], 100) << path << ": not yellow";
    }
}

} // namespace
