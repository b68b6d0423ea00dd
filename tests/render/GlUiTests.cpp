// The UI as drawn: a panel where it is laid out, text pixels, the fuel gauge's extent, hidden
// images, button looks, and presses through the real event path (SDL events in the queue).
#include "GlTestFixture.h"

#include "engine/audio/AudioSource.h"
#include "engine/render/UiLayout.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

#include <SDL.h>

namespace kb::test {
namespace {

class RenderUi : public GlSceneTest {
protected:
    void SetUp() override { open("RenderTestUi"); }
    int plays() { return find("Sound")->get<AudioSource>()->playCount(); }
    // Window coordinates (top-left origin) of SDL events.
    void mouse(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
            e.motion.which = 0;
        } else {
            e.button.x = x;
            e.button.y = y;
            e.button.button = SDL_BUTTON_LEFT;
            e.button.which = 0;
            e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
            e.button.clicks = 1;
        }
        SDL_PushEvent(&e);
    }
    void key(SDL_Keycode k, Uint16 mod = 0) {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.keysym.sym = k;
            e.key.keysym.mod = mod;
            e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
            SDL_PushEvent(&e);
        }
    }
    // Where the green part of the fuel gauge's row ends (pixels from the left), scanning row y.
    int greenEnd(const RgbaImage& img, int y) {
        int last = -1;
        for (int x = 0; x < img.width / 2; ++x) {
            const uint8_t* p = img.at(x, y);
            if (p[1] > 150 && p[1] > p[0] + 60 && p[1] > p[2] + 60) last = x;
        }
        return last;
    }
};

TEST_F(RenderUi, APanelIsDrawnWhereItIsLaidOut) {
    RgbaImage img = frame();
    save(img, "ui_screen.png");
    // Panel: 600 x 360 in the middle of a 1280 x 720 canvas.
    RegionStats inside = img.region(360, 300, 920, 320);
    RegionStats outside = img.region(1000, 300, 1200, 320);
    EXPECT_GT(inside.meanR, 220);
    EXPECT_GT(inside.meanG, 220);
    EXPECT_LT(outside.meanR, 60);
    // Its edges are where the layout says, within a few pixels (rounded corners, soft shadow).
    RegionStats leftOfEdge = img.region(330, 330, 336, 350), rightOfEdge = img.region(344, 330, 350, 350);
    EXPECT_LT(leftOfEdge.meanR, 120);
    EXPECT_GT(rightOfEdge.meanR, 200);
}

TEST_F(RenderUi, TextLeavesGlyphPixelsAndGoesWithItsText) {
    const uint8_t white[3] = {255, 255, 255};
    RgbaImage with = frame();
    double inked = with.region(390, 200, 890, 290, white, 90).fractionDiffering;
    EXPECT_GT(inked, 0.08) << "the title's letters";
    EXPECT_LT(inked, 0.6);
    find("Title")->get<Text>()->text = "";
    RgbaImage without = frame();
    EXPECT_LT(without.region(390, 200, 890, 290, white, 90).fractionDiffering, 0.01);
    // A longer text in the same box shrinks to fit instead of spilling out of the panel.
    find("Title")->get<Text>()->text = "A MUCH LONGER TITLE THAN THE BOX";
    RgbaImage longer = frame();
    save(longer, "ui_long_title.png");
    // The title's box is 520 wide in the 600-wide panel: the margins between stay clear.
    EXPECT_LT(longer.region(348, 200, 378, 290, white, 90).fractionDiffering, 0.01) << "ink left of the title's box";
    EXPECT_LT(longer.region(902, 200, 932, 290, white, 90).fractionDiffering, 0.01) << "ink right of the title's box";
    EXPECT_GT(longer.region(390, 200, 890, 290, white, 90).fractionDiffering, 0.05);
}

TEST_F(RenderUi, TheFuelGaugeIsFilledLeftToRightByItsAmount) {
    // The fill's rect: x 44..436 in a 1280-wide window (400 - 8 wide, 4 in from the trough's left).
    RgbaImage half = frame();
    save(half, "ui_fuel_half.png");
    int endHalf = greenEnd(half, 60);
    EXPECT_NEAR(endHalf, 44 + 196, 6);
    find("FuelFill")->get<Image>()->setFillAmount(0.8f);
    RgbaImage more = frame();
    EXPECT_NEAR(greenEnd(more, 60), 44 + static_cast<int>(392 * 0.8f), 6);
    find("FuelFill")->get<Image>()->setFillAmount(0.0f);
    EXPECT_EQ(greenEnd(frame(), 60), -1) << "an empty gauge shows no fill";
}

TEST_F(RenderUi, ADisabledImageIsHidden) {
    RgbaImage img = frame();
    const uint8_t magenta[3] = {255, 0, 255};
    // The hidden image's place: 200 x 200 at the right edge, middle.
    EXPECT_EQ(1.0 - img.region(1040, 260, 1240, 460, magenta, 60).fractionDiffering, 0.0);
    find("Hidden")->get<Image>()->setEnabled(true);
    RgbaImage shown = frame();
    EXPECT_GT(1.0 - shown.region(1040, 260, 1240, 460, magenta, 60).fractionDiffering, 0.95);
}

TEST_F(RenderUi, AClickOnTheDrawnButtonRunsItsMethod) {
    frame();
    // The PLAY button: 280 x 90, 40 above the panel's bottom (y 540 from the top), centred.
    const int bx = 640, by = 540 - 40 - 45;
    EXPECT_EQ(plays(), 0);
    mouse(SDL_MOUSEMOTION, bx, by);
    mouse(SDL_MOUSEBUTTONDOWN, bx, by);
    RgbaImage pressed = frame(1);
    EXPECT_EQ(plays(), 0) << "a press runs on release";
    EXPECT_EQ(uiPointer(eng()).pressed.get(), find("PlayButton"));
    mouse(SDL_MOUSEBUTTONUP, bx, by);
    RgbaImage released = frame(1);
    EXPECT_EQ(plays(), 1);
    EXPECT_EQ(EventSystem::currentSelected(eng()), find("PlayButton"));
    save(pressed, "ui_button_pressed.png");
    // The pressed look is darker than the hovered one.
    RegionStats down = pressed.region(bx - 100, by - 8, bx + 100, by + 8);
    RegionStats up = released.region(bx - 100, by - 8, bx + 100, by + 8);
    EXPECT_LT(down.meanG + 15, up.meanG);
}

TEST_F(RenderUi, PressesThatMissOrSlideOffDoNothing) {
    frame();
    const int bx = 640, by = 455;
    // Beside the button, on the panel.
    mouse(SDL_MOUSEBUTTONDOWN, 420, by);
    mouse(SDL_MOUSEBUTTONUP, 420, by);
    frame(1);
    EXPECT_EQ(plays(), 0);
    // Down on it, up away from it.
    mouse(SDL_MOUSEBUTTONDOWN, bx, by);
    frame(1);
    mouse(SDL_MOUSEMOTION, bx + 300, by);
    mouse(SDL_MOUSEBUTTONUP, bx + 300, by);
    frame(1);
    EXPECT_EQ(plays(), 0);
    EXPECT_EQ(uiPointer(eng()).pressed.get(), nullptr);
    // The disabled button bottom-left (220 x 80 at 40, 40 from the bottom-left corner).
    mouse(SDL_MOUSEBUTTONDOWN, 150, 720 - 80);
    mouse(SDL_MOUSEBUTTONUP, 150, 720 - 80);
    frame(1);
    EXPECT_EQ(plays(), 0);
}

TEST_F(RenderUi, AClickFlipsAToggleAndItsGraphicShowsItsState) {
    // The toggle: 80 x 80 in the top-right corner, 40 in; its check mark is yellow.
    auto yellow = [](const RgbaImage& img) {
        long n = 0;
        for (int y = 52; y < 108; ++y)
            for (int x = 1172; x < 1228; ++x) {
                const uint8_t* p = img.at(x, y);
                if (p[0] > 200 && p[1] > 160 && p[2] < 90) ++n;
            }
        return n;
    };
    EXPECT_EQ(yellow(frame()), 0) << "off: no check mark";
    mouse(SDL_MOUSEBUTTONDOWN, 1200, 80);
    mouse(SDL_MOUSEBUTTONUP, 1200, 80);
    RgbaImage on = frame(2);
    save(on, "ui_toggle_on.png");
    EXPECT_TRUE(find("SoundToggle")->get<Toggle>()->isOn());
    EXPECT_GT(yellow(on), 100);
    mouse(SDL_MOUSEBUTTONDOWN, 1200, 80);
    mouse(SDL_MOUSEBUTTONUP, 1200, 80);
    EXPECT_EQ(yellow(frame(2)), 0);
    EXPECT_FALSE(find("SoundToggle")->get<Toggle>()->isOn());
}

TEST_F(RenderUi, AHugePictureIsStillDrawn) {
    // A logo filling a 3000 x 1600 window is larger than the sprite atlas.
    TearDown();
    open("RenderTestUi", 3000, 1600);
    GameObject* logo = engine->createObject("Logo", find("Canvas"));
    auto* rt = logo->add<RectTransform>();
    rt->anchorMin = {0, 0};
    rt->anchorMax = {1, 1};
    rt->size = {0, 0};
    logo->add<Image>()->sprite = eng().assets().sprite("logo");
    RgbaImage img = frame();
    // The badge's blue in the middle of the window.
    RegionStats mid = img.region(1400, 700, 1600, 900);
    EXPECT_GT(mid.meanB, mid.meanR + 60);
}

TEST_F(RenderUi, EnterPressesTheButtonTheKeyboardSelected) {
    frame();
    key(SDLK_TAB);
    frame(1);
    EXPECT_EQ(EventSystem::currentSelected(eng()), find("PlayButton")) << "the first pressable one in the layout";
    EXPECT_TRUE(uiPointer(eng()).keyboardFocus);
    RgbaImage ring = frame(1);
    save(ring, "ui_keyboard_focus.png");
    key(SDLK_RETURN);
    frame(1);
    EXPECT_EQ(plays(), 1);
}

TEST_F(RenderUi, TheLayoutScalesToTheWindowKeepingItsAspect) {
    // The same screen at twice the size: everything twice as far and big.
    TearDown();
    open("RenderTestUi", 1920, 1080);
    RgbaImage img = frame();
    EXPECT_EQ(img.width, 1920);
    RegionStats inside = img.region(540, 450, 1380, 480);
    EXPECT_GT(inside.meanR, 220);
    EXPECT_NEAR(greenEnd(img, 90), static_cast<int>((44 + 196) * 1.5), 8);
    // A wider window: the canvas grows sideways, the panel stays centred and its size.
    TearDown();
    open("RenderTestUi", 1600, 720);
    RgbaImage wide = frame();
    EXPECT_GT(wide.region(520, 300, 1080, 320).meanR, 220);
    EXPECT_LT(wide.region(480, 300, 490, 320).meanR, 60);
}

// The ink of a box (brightness below `ink`), cropped to where there is some, one row a string.
std::vector<std::string> inkBlock(const RgbaImage& img, int x0, int y0, int x1, int y1, int ink = 200) {
    int bx0 = x1, by0 = y1, bx1 = x0, by1 = y0;
    auto lum = [&](int x, int y) {
        const uint8_t* p = img.at(x, y);
        return (p[0] * 3 + p[1] * 6 + p[2]) / 10;
    };
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (lum(x, y) < ink) bx0 = std::min(bx0, x), by0 = std::min(by0, y), bx1 = std::max(bx1, x + 1), by1 = std::max(by1, y + 1);
    std::vector<std::string> rows;
    for (int y = by0; y < by1; ++y) {
        std::string r;
        for (int x = bx0; x < bx1; ++x) r.push_back(static_cast<char>(lum(x, y) / 8)); // 32 levels
        rows.push_back(r);
    }
    return rows;
}

TEST_F(RenderUi, SmallTextInASmallWindowIsDrawnForItsSizeAndLooksTheSameWhereverItFalls) {
    // At 800 x 600 the garage's small print is about 9 pixels high. Scaled down from a bake made
    // for 48 pixels, each letter came out differently by where it fell between pixels, and thin
    // strokes faded ("FREE" read "FRFF"). Rasterised for its size on whole pixels, an E is the
    // same E wherever it is put.
    TearDown();
    open("RenderTestUi", 800, 600);
    find("Title")->get<Text>()->text = "";
    // Four E's on the white panel, 0.4 reference units (a quarter pixel) further right each time.
    for (int k = 0; k < 4; ++k) {
        GameObject* e = engine->createObject("E" + std::to_string(k), find("Panel"));
        auto* rt = e->add<RectTransform>();
        rt->anchorMin = rt->anchorMax = {0, 1};
        rt->pivot = {0, 1};
        rt->offset = {60.0f + 80.0f * static_cast<float>(k) + 0.4f * static_cast<float>(k), -40};
        rt->size = {60, 40};
        auto* t = e->add<Text>();
        t->text = "E";
        t->fontSize = 15; // 9.4 pixels
        t->color = {0.1f, 0.12f, 0.2f, 1};
    }
    RgbaImage img = frame();
    save(img, "ui_small_text.png");
    // The panel's top left in an 800 x 600 window: (212, 188); each E's box 37.5 x 25 pixels.
    std::vector<std::vector<std::string>> blocks;
    for (int k = 0; k < 4; ++k) {
        const int x0 = 212 + static_cast<int>((60 + 80.4 * k) * 0.625);
        blocks.push_back(inkBlock(img, x0, 188 + 25, x0 + 38, 188 + 50));
        ASSERT_GE(blocks.back().size(), 6u) << "E " << k << " is drawn, about 7 pixels high";
        EXPECT_LE(blocks.back().size(), 9u);
    }
    for (int k = 1; k < 4; ++k) EXPECT_EQ(blocks[k], blocks[0]) << "E " << k << " looks like the first";
    // Its three arms: rows with three pixels or more inked (darker than 160 of 255), the stem's
    // and the arm's.
    const auto& e = blocks[0];
    int armRows = 0;
    for (const std::string& row : e) armRows += std::count_if(row.begin(), row.end(), [](char c) { return c < 20; }) >= 3;
    EXPECT_EQ(armRows, 3) << "the top, middle and bottom arms";
}

TEST_F(RenderUi, ATallWindowShowsTheGameInABandAndPressesLandInIt) {
    TearDown();
    open("RenderTestUi", 720, 1280);
    const UiLayout::Viewport band = platform->gameViewport();
    EXPECT_EQ(band, (UiLayout::Viewport{0, 370, 720, 540})) << "4:3, centred";
    RgbaImage img = frame();
    save(img, "ui_tall_window.png");
    EXPECT_EQ(img.height, 1280) << "the picture is the whole window";
    // Dark bars above and below; the white panel in the middle of the band, its layout the one of
    // a 720 x 540 window.
    EXPECT_LT(img.region(0, 0, 720, 360).meanR, 20);
    EXPECT_LT(img.region(0, 920, 720, 1280).meanR, 20);
    EXPECT_GT(img.region(220, 610, 500, 640).meanR, 220);
    // The play button, pressed where it shows (the band's layout, shifted by the bar above).
    UiLayout layout;
    layout.build(eng(), band.width, band.height);
    const UiElement* play = layout.find(find("PlayButton"));
    ASSERT_NE(play, nullptr);
    const int x = static_cast<int>(play->rect.x + play->rect.w / 2);
    const int y = 1280 - band.y - static_cast<int>(play->rect.y + play->rect.h / 2);
    mouse(SDL_MOUSEBUTTONDOWN, x, y);
    mouse(SDL_MOUSEBUTTONUP, x, y);
    frame(2);
    EXPECT_EQ(plays(), 1);
    // Where the button would be in the whole window's own layout: the bar, which presses nothing.
    mouse(SDL_MOUSEBUTTONDOWN, x, 1280 - 40);
    mouse(SDL_MOUSEBUTTONUP, x, 1280 - 40);
    frame(2);
    EXPECT_EQ(plays(), 1);
}

} // namespace
} // namespace kb::test
