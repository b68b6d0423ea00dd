#include "PngWriter.h"

#include "engine/core/Log.h"
#include "engine/core/Engine.h"
#include "engine/platform/ImageDecode.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

using namespace kb;
using namespace kb::test;

namespace {

std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<uint8_t> readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool decode(const std::vector<uint8_t>& b, Texture& t, int cap = kMaxImageDimension) {
    return decodeImage(b.data(), b.size(), t, "test bytes", cap);
}

TEST(ImageDecode, APngRoundTripsPixelForPixel) {
    const int sizes[][2] = {{1, 1}, {5, 3}, {3, 5}, {64, 2}, {300, 250}};
    for (auto& s : sizes) {
        SCOPED_TRACE(std::to_string(s[0]) + "x" + std::to_string(s[1]));
        auto px = patternPixels(s[0], s[1]);
        Texture t;
        ASSERT_TRUE(decode(bytesOf(encodePng(s[0], s[1], px)), t));
        EXPECT_EQ(t.width, s[0]);
        EXPECT_EQ(t.height, s[1]);
        EXPECT_EQ(t.rgba, px);
        EXPECT_EQ(t.version, 1u);
    }
}

TEST(ImageDecode, EveryCorpusImageDecodesToTheSizeInItsName) {
    // The corpus names end in WxH, the size its generator wrote; refused-* files are the inputs that
    // must be refused, checked below.
    int seen = 0;
    for (auto& entry : std::filesystem::directory_iterator(KB_IMAGE_CORPUS_DIR)) {
        std::string name = entry.path().filename().string();
        std::string stem = entry.path().stem().string();
        if (name.rfind("refused-", 0) == 0) continue;
        int w = 0, h = 0;
        ASSERT_EQ(std::sscanf(stem.c_str() + stem.rfind('-') + 1, "%dx%d", &w, &h), 2) << name;
        SCOPED_TRACE(name);
        Texture t;
        ASSERT_TRUE(decode(readFile(entry.path()), t));
        EXPECT_EQ(t.width, w);
        EXPECT_EQ(t.height, h);
        EXPECT_EQ(t.rgba.size(), static_cast<size_t>(t.width) * t.height * 4);
        ++seen;
    }
    EXPECT_GE(seen, 10) << "the corpus is missing";
}

TEST(ImageDecode, EveryRefusedCorpusInputIsRefusedWithAReason) {
    int seen = 0;
    for (auto& entry : std::filesystem::directory_iterator(KB_IMAGE_CORPUS_DIR)) {
        if (entry.path().filename().string().rfind("refused-", 0) != 0) continue;
        SCOPED_TRACE(entry.path().filename().string());
        Texture t;
        LogCapture log;
        EXPECT_FALSE(decode(readFile(entry.path()), t));
        EXPECT_EQ(log.countStartingWith("warning: cannot decode test bytes as an image: "), 1);
        ++seen;
    }
    EXPECT_GE(seen, 1);
}

// The same coefficients as baseline, progressive (with successive approximation) and with restart
// markers: the checks before the library pass all of them, and the library draws the same pixels.
TEST(ImageDecode, ProgressiveAndRestartJpegsDecodeLikeTheirBaselineSource) {
    const std::filesystem::path dir(KB_IMAGE_CORPUS_DIR);
    Texture base;
    ASSERT_TRUE(decode(readFile(dir / "jpeg-colour-420-64x48.jpg"), base));
    for (const char* name : {"jpeg-progressive-420-64x48.jpg", "jpeg-progressive-restart-64x48.jpg", "jpeg-restart-420-64x48.jpg"}) {
        SCOPED_TRACE(name);
        Texture t;
        LogCapture log;
        ASSERT_TRUE(decode(readFile(dir / name), t)) << (log.lines().empty() ? "" : log.lines()[0]);
        EXPECT_EQ(t.rgba, base.rgba);
    }
}

// Cut anywhere inside its coded data and closed with an end marker, a JPEG is refused: its last block
// is not all there. The decoder library would read on past the marker, where its bit count goes
// negative (the refill then shifts by 32 or more, which the sanitizer build reports). With restart
// markers, a cut just before one leaves whole intervals, which the library draws as far as they go.
TEST(ImageDecode, AJpegCutInsideItsScanIsRefused) {
    const std::filesystem::path dir(KB_IMAGE_CORPUS_DIR);
    struct Case { const char* name; bool restarts; };
    for (const Case& c : {Case{"jpeg-colour-420-64x48.jpg", false}, Case{"jpeg-progressive-420-64x48.jpg", false},
                          Case{"jpeg-restart-420-64x48.jpg", true}}) {
        SCOPED_TRACE(c.name);
        const auto whole = readFile(dir / c.name);
        // The last scan's data runs from after its header to the end marker.
        size_t sos = 0;
        for (size_t i = 0; i + 1 < whole.size(); ++i)
            if (whole[i] == 0xFF && whole[i + 1] == 0xDA) sos = i;
        ASSERT_GT(sos, 0u);
        const size_t data = sos + 2 + ((whole[sos + 2] << 8) | whole[sos + 3]);
        int refused = 0, cuts = 0;
        for (size_t cut = data; cut + 2 < whole.size(); ++cut, ++cuts) {
            if (whole[cut - 1] == 0xFF) continue; // a cut between 0xFF and its stuffed 0x00 makes a marker
            const bool beforeRestart = whole[cut] == 0xFF && whole[cut + 1] >= 0xD0 && whole[cut + 1] <= 0xD7;
            std::vector<uint8_t> b(whole.begin(), whole.begin() + static_cast<long>(cut));
            b.push_back(0xFF);
            b.push_back(0xD9);
            Texture t;
            LogCapture log;
            if (c.restarts && beforeRestart) {
                EXPECT_TRUE(decode(b, t)) << "whole intervals, cut at " << cut;
                continue;
            }
            EXPECT_FALSE(decode(b, t)) << "cut at " << cut;
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_NE(log.lines()[0].find("a scan's data ends before its last block"), std::string::npos) << log.lines()[0];
            ++refused;
        }
        EXPECT_GT(refused, 10) << "of " << cuts;
    }
}

TEST(ImageDecode, ColoursOfAJpegSurviveWithinItsLoss) {
    // The grey JPEG is a ramp of 32 steps left to right, the same on every row.
    Texture t;
    ASSERT_TRUE(decode(readFile(std::filesystem::path(KB_IMAGE_CORPUS_DIR) / "jpeg-grey-8x8.jpg"), t));
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x) {
            const uint8_t* p = &t.rgba[(static_cast<size_t>(y) * t.width + x) * 4];
            EXPECT_NEAR(p[0], x * 32, 6) << x << "," << y;
            EXPECT_EQ(p[0], p[1]);
            EXPECT_EQ(p[3], 255);
        }
}

TEST(ImageDecode, TheShippedImageIsAValidPicture) {
    Texture t;
    ASSERT_TRUE(decode(readFile(std::filesystem::path(KB_CONTENT_DIR) / "textures/parking-sign.png"), t));
    EXPECT_EQ(t.width, 16);
    EXPECT_EQ(t.height, 16);
}

TEST(ImageDecode, BadBytesLeaveTheTextureAsItWasAndSayWhy) {
    auto good = encodePng(8, 8, patternPixels(8, 8));
    auto corrupt = good;
    for (size_t i = 45; i < corrupt.size() - 20; ++i) corrupt[i] = static_cast<char>(corrupt[i] ^ 0x5A);
    // Claims 100000 x 1 pixels but carries only one row of eight: refused on its header alone.
    auto liar = encodePng(8, 1, patternPixels(8, 1), 100000, 1);
    auto wide = encodePng(4097, 1, patternPixels(4097, 1));
    struct Case {
        const char* what;
        std::string bytes;
        int cap;
    };
    const Case cases[] = {
        {"no bytes", "", kMaxImageDimension},
        {"text", "<html>not an image</html>", kMaxImageDimension},
        {"PNG signature only", "\x89PNG\r\n\x1a\n", kMaxImageDimension},
        {"PNG cut in half", good.substr(0, good.size() / 2), kMaxImageDimension},
        {"PNG with damaged data", corrupt, kMaxImageDimension},
        {"JPEG start marker only", "\xff\xd8\xff", kMaxImageDimension},
        {"GIF (not a format the game uses)", std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14), kMaxImageDimension},
        {"header claims a huge size", liar, kMaxImageDimension},
        {"one pixel wider than the cap", wide, kMaxImageDimension},
        {"a small image under a smaller cap", good, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Texture t;
        fillMissingImage(t, 2, 2);
        Texture before = t;
        LogCapture log;
        EXPECT_FALSE(decode(bytesOf(c.bytes), t, c.cap));
        EXPECT_EQ(t.width, before.width);
        EXPECT_EQ(t.height, before.height);
        EXPECT_EQ(t.rgba, before.rgba);
        EXPECT_EQ(t.version, before.version);
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.countStartingWith("warning: cannot decode test bytes as an image: "), 1) << log.lines()[0];
    }
}

TEST(ImageDecode, TheCapItselfIsAllowed) {
    Texture t;
    ASSERT_TRUE(decode(bytesOf(encodePng(8, 3, patternPixels(8, 3))), t, 8));
    EXPECT_EQ(t.width, 8);
}

TEST(MissingImage, IsACheckerboardOfTwoPixelSquares) {
    Texture t;
    fillMissingImage(t, 6, 4);
    ASSERT_EQ(t.width, 6);
    ASSERT_EQ(t.height, 4);
    ASSERT_EQ(t.rgba.size(), 6u * 4 * 4);
    auto at = [&](int x, int y) { return &t.rgba[(static_cast<size_t>(y) * 6 + x) * 4]; };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            bool sameAsOrigin = ((x / 2) + (y / 2)) % 2 == 0;
            EXPECT_EQ(at(x, y)[0] == at(0, 0)[0] && at(x, y)[1] == at(0, 0)[1], sameAsOrigin) << x << "," << y;
            EXPECT_EQ(at(x, y)[3], 255);
        }
    EXPECT_NE(at(0, 0)[1], at(2, 0)[1]) << "two colours, not one";
    EXPECT_EQ(t.version, 1u);
    Engine engine;
    EXPECT_EQ(missingImageTexture(engine.assets()), missingImageTexture(engine.assets()));
    EXPECT_EQ(missingImageTexture(engine.assets())->width, 8);
}

} // namespace

namespace {

// Offset of the first JPEG segment with marker `m` whose first payload byte is `firstByte` (-1: any).
size_t findSegment(const std::vector<uint8_t>& j, uint8_t m, int firstByte = -1) {
    for (size_t i = 2; i + 4 < j.size(); ++i)
        if (j[i] == 0xFF && j[i + 1] == m && (firstByte < 0 || j[i + 4] == firstByte)) return i;
    ADD_FAILURE() << "no segment " << int(m);
    return 0;
}

// Damage that the decoder library of this system mishandles (out-of-bounds writes and reads, a 2 GiB
// allocation) is refused before the library sees it; legal oddities still decode.
TEST(ImageDecode, InputsThatWouldTripTheLibraryAreRefusedFirst) {
    const auto jpeg = readFile(std::filesystem::path(KB_IMAGE_CORPUS_DIR) / "jpeg-grey-8x8.jpg");
    const auto png = bytesOf(encodePng(4, 3, patternPixels(4, 3)));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    std::vector<Case> cases;
    {
        auto b = jpeg;
        size_t ac = findSegment(b, 0xC4, 0x10); // the AC table: 16 counts follow its class byte
        b[ac + 5 + 7] = 255;
        b[ac + 5 + 8] = 255;
        cases.push_back({"a Huffman table with 510 symbols", b, "more than 256 symbols"});
    }
    {
        auto b = jpeg;
        size_t sos = findSegment(b, 0xDA);
        b[sos + 6] = 0x11; // component 1 now uses DC and AC tables 1, which the file never defines
        cases.push_back({"a scan using undefined tables", b, "never defined"});
    }
    {
        auto b = jpeg;
        size_t dqt = findSegment(b, 0xDB);
        b.resize(dqt + 30); // the quantisation table's segment now runs past the end
        cases.push_back({"a JPEG cut inside a segment", b, "runs past the end"});
    }
    cases.push_back({"a scan whose data ends inside its block",
                     readFile(std::filesystem::path(KB_IMAGE_CORPUS_DIR) / "refused-jpeg-scan-ends-inside-a-block.jpg"),
                     "a scan's data ends before its last block"});
    {
        auto b = jpeg;
        size_t dqt = findSegment(b, 0xDB);
        b[dqt + 4] = 0x01; // the quantisation table becomes table 1, which the component does not use
        cases.push_back({"a component whose quantisation table was never defined", b, "never defined"});
    }
    {
        auto b = png;
        size_t idat = 8 + 25; // signature, then IHDR (4 + 4 + 13 + 4)
        b[idat] = 0x7F;
        b[idat + 1] = 0xFF;
        b[idat + 2] = 0xFF;
        b[idat + 3] = 0xF0;
        cases.push_back({"a PNG chunk claiming 2 GiB", b, "runs past the end"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Texture t;
        LogCapture log;
        EXPECT_FALSE(decode(c.bytes, t));
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find(c.reason), std::string::npos) << log.lines()[0];
    }
}

TEST(ImageDecode, EmptyDataChunksInAPngAreLegalAndIgnored) {
    const auto px = patternPixels(4, 3);
    auto b = bytesOf(encodePng(4, 3, px));
    const uint8_t empty[12] = {0, 0, 0, 0, 'I', 'D', 'A', 'T', 0x35, 0xAF, 0x06, 0x1E}; // with its CRC
    const size_t idat = 8 + 25;
    b.insert(b.begin() + idat, empty, empty + 12);
    b.insert(b.end() - 12, empty, empty + 12); // and one between the data and the end
    Texture t;
    LogCapture log;
    ASSERT_TRUE(decode(b, t));
    EXPECT_EQ(t.rgba, px);
    EXPECT_TRUE(log.lines().empty());
}

} // namespace
