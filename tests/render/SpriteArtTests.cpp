// The procedural sprite art: every name of the vocabulary draws something that looks like what it
// is meant to be (shape where expected, colour family, distinct from its neighbours), and a
// contact sheet of all of them is kept as a build artefact.
#include "RenderTestSupport.h"

#include "engine/core/Log.h"
#include "engine/render/ArtPainter.h"
#include "engine/render/SpriteArt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace kb {
namespace {

struct Stats {
    double coverage = 0; // mean alpha 0..1
    double r = 0, g = 0, b = 0; // mean un-premultiplied colour of visible pixels
};

Stats stats(const ArtImage& img, int x0, int y0, int x1, int y1) {
    Stats s;
    double wsum = 0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = img.at(x, y);
            double a = p[3] / 255.0;
            s.coverage += a;
            ++n;
            if (a > 0.5) {
                s.r += p[0] / 255.0 / a;
                s.g += p[1] / 255.0 / a;
                s.b += p[2] / 255.0 / a;
                wsum += 1;
            }
        }
    s.coverage /= std::max(n, 1);
    if (wsum > 0) {
        s.r /= wsum;
        s.g /= wsum;
        s.b /= wsum;
    }
    return s;
}
Stats stats(const ArtImage& img) { return stats(img, 0, 0, img.width, img.height); }

TEST(SpriteArt, EveryNameDrawsVisiblePremultipliedPixels) {
    ASSERT_GT(SpriteArt::names().size(), 60u);
    for (const auto& name : SpriteArt::names()) {
        ArtImage img = SpriteArt::draw(name, 96, 96, 1.0f);
        ASSERT_FALSE(img.empty()) << name;
        ASSERT_EQ(img.rgba.size(), static_cast<size_t>(img.width) * img.height * 4) << name;
        EXPECT_GT(stats(img).coverage, 0.04) << name << " is (almost) blank";
        for (size_t i = 0; i < img.rgba.size(); i += 4)
            ASSERT_TRUE(img.rgba[i] <= img.rgba[i + 3] + 1 && img.rgba[i + 1] <= img.rgba[i + 3] + 1 &&
                        img.rgba[i + 2] <= img.rgba[i + 3] + 1)
                << name << " is not premultiplied at pixel " << i / 4;
    }
}

// A large picture is drawn in bands on several cores: however it is cut, the bytes are those of
// the picture drawn in one piece (odd sizes and band counts that do not divide the rows included).
TEST(SpriteArt, APictureDrawnInBandsIsTheSameAsDrawnWhole) {
    int pictures = 0;
    for (const auto& name : SpriteArt::names()) {
        if (SpriteArt::info(name).kind != ArtKind::Picture) continue;
        ++pictures;
        const ArtImage whole = SpriteArt::draw(name, 75, 61, 1.25f, 1);
        for (int bands : {2, 7, 500}) {
            const ArtImage cut = SpriteArt::draw(name, 75, 61, 1.25f, bands);
            ASSERT_EQ(cut.width, whole.width) << name;
            ASSERT_EQ(cut.height, whole.height) << name;
            EXPECT_EQ(cut.padTop, whole.padTop) << name;
            EXPECT_TRUE(cut.rgba == whole.rgba) << name << " in " << bands << " bands";
        }
    }
    EXPECT_GT(pictures, 40);
    // The logo as the splash shows it, in the bands its size asks for.
    EXPECT_TRUE(SpriteArt::draw("logo", 304, 304, 1.0f).rgba == SpriteArt::draw("logo", 304, 304, 1.0f, 1).rgba);
}

// Fills, shadows and glows skip the tiles out of their shape's reach. That is only sound if every
// shape's distance grows no faster than the distance itself: every name, at sizes that cut tiles
// unevenly and at a small and a large scale, gives the bytes of every pixel worked out.
TEST(SpriteArt, SkippingTilesOutOfReachChangesNoByte) {
    struct Size {
        int w, h;
        float ppu;
    };
    const Size sizes[] = {{96, 96, 1.0f}, {75, 61, 1.25f}, {304, 304, 1.0f}, {37, 141, 2.5f}};
    for (const auto& name : SpriteArt::names()) {
        for (const Size& z : sizes) {
            art::Painter::setSkipsFarTiles(false);
            const ArtImage every = SpriteArt::draw(name, z.w, z.h, z.ppu, 1);
            art::Painter::setSkipsFarTiles(true);
            const ArtImage skipping = SpriteArt::draw(name, z.w, z.h, z.ppu, 1);
            ASSERT_EQ(skipping.width, every.width) << name;
            ASSERT_EQ(skipping.height, every.height) << name;
            size_t firstDiff = every.rgba.size();
            for (size_t i = 0; i < every.rgba.size() && firstDiff == every.rgba.size(); ++i)
                if (every.rgba[i] != skipping.rgba[i]) firstDiff = i;
            EXPECT_EQ(firstDiff, every.rgba.size()) << name << " at " << z.w << "x" << z.h << " differs at pixel "
                                                    << firstDiff / 4 % static_cast<size_t>(std::max(every.width, 1)) << ","
                                                    << firstDiff / 4 / static_cast<size_t>(std::max(every.width, 1));
        }
    }
    EXPECT_TRUE(art::Painter::skipsFarTiles());
}

TEST(SpriteArt, IconsAreCentredGlyphsWithClearCorners) {
    for (const auto& name : SpriteArt::names()) {
        if (name.rfind("icon_", 0) != 0) continue;
        ArtImage img = SpriteArt::draw(name, 128, 128, 1.0f);
        ArtInfo info = SpriteArt::info(name);
        EXPECT_TRUE(info.square) << name;
        EXPECT_EQ(img.width, 128 + img.padLeft + img.padRight) << name;
        Stats middle = stats(img, img.width / 4, img.height / 4, img.width * 3 / 4, img.height * 3 / 4);
        Stats corner = stats(img, 0, 0, img.width / 10, img.height / 10);
        EXPECT_GT(middle.coverage, 0.12) << name << ": the glyph should sit in the middle";
        EXPECT_LT(corner.coverage, 0.25) << name << ": the corners should stay clear";
    }
}

// The arrow at the screen's edge turns to any angle: a plain triangle turned past a right angle reads
// as pointing off one of its other corners. The pointer's tail is notched, so along its axis the ink
// starts well behind the tail's corners, and its point is narrow.
TEST(SpriteArt, TheEdgePointerHasANotchedTailAndANarrowPoint) {
    ArtImage img = SpriteArt::draw("icon_pointer", 128, 128, 1.0f);
    auto inked = [&](int x, int y) { return img.rgba[(static_cast<size_t>(y) * img.width + x) * 4 + 3] > 128; };
    int x0 = img.width, x1 = -1, y0 = img.height, y1 = -1;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x)
            if (inked(x, y)) x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    ASSERT_GT(x1, x0);
    const int mid = (y0 + y1) / 2;
    int start = x0;
    while (start <= x1 && !inked(start, mid)) ++start;
    EXPECT_GT(start - x0, (x1 - x0) / 5) << "the tail is not notched: the ink on the axis starts at its back";
    int nearTip = 0;
    for (int y = y0; y <= y1; ++y) nearTip += inked(x1 - (x1 - x0) / 8, y) ? 1 : 0;
    EXPECT_LT(nearTip, (y1 - y0) / 4) << "the point is blunt";
}

TEST(SpriteArt, NoTwoIconsLookAlike) {
    std::map<std::string, ArtImage> imgs;
    for (const auto& name : SpriteArt::names())
        if (name.rfind("icon_", 0) == 0 && name.rfind("icon_yellow_", 0) != 0) imgs[name] = SpriteArt::draw(name, 48, 48, 1.0f);
    for (auto a = imgs.begin(); a != imgs.end(); ++a)
        for (auto b = std::next(a); b != imgs.end(); ++b) {
            ASSERT_EQ(a->second.rgba.size(), b->second.rgba.size());
            double diff = 0;
            for (size_t i = 3; i < a->second.rgba.size(); i += 4) diff += std::abs(a->second.rgba[i] - b->second.rgba[i]) / 255.0;
            diff /= static_cast<double>(a->second.rgba.size() / 4);
            EXPECT_GT(diff, 0.02) << a->first << " and " << b->first << " have nearly the same shape";
        }
}

TEST(SpriteArt, WhiteGlyphsTintAndYellowVariantsAreYellow) {
    for (const char* base : {"tilt", "touch", "steer", "joystick", "sound_on", "pause"}) {
        Stats white = stats(SpriteArt::draw(std::string("icon_") + base, 64, 64, 1.0f));
        Stats yellow = stats(SpriteArt::draw(std::string("icon_yellow_") + base, 64, 64, 1.0f));
        EXPECT_GT(white.r, 0.85) << base;
        EXPECT_NEAR(white.r, white.b, 0.05) << base << ": a white glyph must be neutral so Image.color tints it";
        EXPECT_GT(yellow.r, 0.8) << base;
        EXPECT_GT(yellow.g, 0.55) << base;
        EXPECT_LT(yellow.b, 0.35) << base;
    }
}

TEST(SpriteArt, ColouredButtonsCarryTheirColour) {
    auto dominant = [](const char* name) { return stats(SpriteArt::draw(name, 200, 80, 1.0f)); };
    Stats g = dominant("button_green"), r = dominant("button_red"), b = dominant("button_blue"), w = dominant("button");
    EXPECT_GT(g.g, g.r + 0.2);
    EXPECT_GT(r.r, r.g + 0.3);
    EXPECT_GT(b.b, b.r + 0.3);
    EXPECT_GT(w.r, 0.8);
    EXPECT_NEAR(w.r, w.b, 0.06);
}

TEST(SpriteArt, NineSliceBordersFollowTheCanvasScale) {
    ArtImage small = SpriteArt::draw("panel", 400, 300, 1.0f);
    ArtImage big = SpriteArt::draw("panel", 800, 600, 2.0f);
    EXPECT_EQ(SpriteArt::info("panel").kind, ArtKind::NineSlice);
    EXPECT_EQ(small.width, small.sliceLeft + small.sliceRight + 4);
    EXPECT_GT(big.sliceLeft, small.sliceLeft * 3 / 2);
    EXPECT_GT(small.padLeft, 0) << "the panel's shadow lies outside its rect";
    EXPECT_LT(small.padLeft, small.sliceLeft);
    // The rounded corner: the rect's own corner pixel is outside the shape (only shadow there),
    // the middle is solid.
    const uint8_t* corner = small.at(small.padLeft, small.padTop);
    const uint8_t* middle = small.at(small.width / 2, small.height / 2);
    EXPECT_LT(corner[3], 150);
    EXPECT_EQ(middle[3], 255);
}

TEST(SpriteArt, UnknownNamesWarnOnceAndDrawAPlainShape) {
    LogCapture log;
    EXPECT_FALSE(SpriteArt::known("no_such_sprite"));
    EXPECT_FALSE(SpriteArt::info("no_such_sprite").known);
    ArtImage a = SpriteArt::draw("no_such_sprite", 50, 50, 1.0f);
    ArtImage b = SpriteArt::draw("no_such_sprite", 50, 50, 1.0f);
    EXPECT_FALSE(a.empty());
    EXPECT_EQ(a.rgba, b.rgba);
    EXPECT_EQ(log.countStartingWith("warning: sprite 'no_such_sprite'"), 1);
    EXPECT_TRUE(SpriteArt::known("icon_yellow_tilt"));
    EXPECT_TRUE(SpriteArt::known("panel"));
}

TEST(SpriteArt, ContactSheetArtefact) {
    // Everything on one page for a person to look at; the file is what this test produces.
    const auto& names = SpriteArt::names();
    const int cell = 112, cols = 12, rows = static_cast<int>((names.size() + cols - 1) / cols);
    test::RgbaImage sheet(cell * cols, cell * rows);
    sheet.fill(58, 74, 102);
    for (size_t i = 0; i < names.size(); ++i) {
        ArtImage img = SpriteArt::draw(names[i], 88, 88, 1.0f);
        int cx = static_cast<int>(i % cols) * cell + 12, cy = static_cast<int>(i / cols) * cell + 12;
        if (img.sliceLeft > 0) img = test::expandNineSlice(img, 88 + img.padLeft + img.padRight, 60 + img.padTop + img.padBottom);
        sheet.blendPremultiplied(img, cx - img.padLeft, cy - img.padTop);
    }
    std::string path = test::artefactPath("sprite_art_sheet.png");
    EXPECT_TRUE(sheet.save(path)) << path;
}

} // namespace
} // namespace kb
