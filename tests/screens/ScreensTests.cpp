// Screenshots of the real game: the executable started from a fresh data dir, driven to a screen by
// a --script (clicks by object name) or by the attract mode (--autopilot), that frame drawn by the
// GL renderer on SDL's offscreen driver, and the PNG judged with tolerances — not blank, the screen's
// panels where the layout puts them, in their colours against what is around them. Frames are not
// guessed: the game's log says when each screen came up (searched over headless runs of different
// lengths), and the run that shoots checks from its own log that the screen was still up then.
#include "GameRun.h"
#include "ScreenImage.h"

#include "tests/support/SceneFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>

using namespace kb::test;

namespace {

// How long a screen may take to come up after the one before it (the splash, a scene load, a
// level driven to its bay) before the test gives up on it.
constexpr int kSearchFrames = 1500;
// The longest a full-screen ad may keep a screen covered before the test gives up.
constexpr int kAdLimit = 1200;

// Shots are three quarters of the 1280 x 720 reference layout: every frame up to the shot is drawn,
// and software GL then fills 44% fewer pixels a frame.
constexpr int kShotWidth = 960, kShotHeight = 540;
constexpr double kScale = 0.75;
const std::vector<std::string> kWindow = {"--size", "960x540"};

// A box given in the reference layout's units (the scene files' RectTransforms resolved on a
// 1280 x 720 canvas, from the top left), in pixels of the shot.
constexpr Box ref(int x0, int y0, int x1, int y1) {
    return {static_cast<int>(x0 * kScale), static_cast<int>(y0 * kScale), static_cast<int>(x1 * kScale),
            static_cast<int>(y1 * kScale)};
}

// Log lines that say a screen has come up or gone (the game's own debug lines).
const std::vector<std::string> kMenuUp = {"ShowHideRectangleBottomRight"}; // only the menu's start hides it
const std::vector<std::string> kGridUp = {"CLEAR UPTO="};
const std::vector<std::string> kGarageUp = {"level1"};
const std::vector<std::string> kLevelUp = {"level1", "touch"}; // the garage, then the level's control scheme
const std::vector<std::string> kClearUp = {"Clear1level1"};

// The ad network's banner slots: 320 x 50 at the top centre and top left, 300 x 250 at the bottom left.
constexpr Box kTopBannerSlot = ref(480, 0, 800, 50);
constexpr Box kBottomLeftSlot = ref(0, 470, 300, 720);
constexpr Box kTopLeftBannerSlot = ref(0, 0, 320, 50);

std::string artefact(const std::string& file) {
    std::filesystem::create_directories(KB_ARTEFACT_DIR);
    return std::string(KB_ARTEFACT_DIR) + "/" + file;
}

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) {
        s += s.empty() ? "'" : ", '";
        s += x;
        s += "'";
    }
    return s;
}

std::vector<std::string> concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string describe(const Box& b) {
    std::ostringstream s;
    s << "[" << b.x0 << "," << b.y0 << " .. " << b.x1 << "," << b.y1 << "]";
    return s.str();
}

// When to shoot a screen: `settle` frames after its log line, once no interstitial covers it; if the
// screen goes before that (the log shows `gone` lines, which the game writes `goneLead` frames after
// the screen has really gone), halfway through the time it was up.
struct Timing {
    std::vector<std::string> up;
    int settle = 30;
    std::vector<std::string> gone = {};
    int goneLead = 0;
};

// Searches from frame `from` (the frame of the click that leads to the screen, or 1).
std::optional<int> frameToShoot(GameRun& run, const Timing& t, int from = 1) {
    auto up = run.firstFrameWith(t.up, from, from + kSearchFrames);
    if (!up) {
        auto log = run.logAt(from + kSearchFrames);
        ADD_FAILURE() << "the log never showed " << joined(t.up) << " by frame " << from + kSearchFrames
                      << "; it ends:\n"
                      << (log ? tail(*log) : std::string());
        return std::nullopt;
    }
    auto uncovered = run.firstFrameWithoutInterstitial(*up, *up + kAdLimit);
    if (!uncovered) {
        ADD_FAILURE() << "an interstitial opened by frame " << *up << " was still open " << kAdLimit
                      << " frames later";
        return std::nullopt;
    }
    const int start = *uncovered;
    int frame = start + t.settle;
    if (!t.gone.empty()) {
        if (auto gone = run.firstFrameWith(concat(t.up, t.gone), start, frame + t.goneLead)) {
            const int end = *gone - t.goneLead;
            if (end <= start) {
                ADD_FAILURE() << "the screen that came up at frame " << *up << " was gone (" << joined(t.gone)
                              << ") by frame " << end << ", before anything covering it had closed";
                return std::nullopt;
            }
            frame = start + (end - start) / 2;
        }
    }
    return frame;
}

// Shoots `frame` to the artefact `name`.png (its log beside it as `name`.log) and reads it back.
// The shooting run's own log must show the screen up and not yet gone at that frame.
std::optional<ScreenImage> shoot(GameRun& run, int frame, const std::string& name, const Timing& t) {
    GameRun::Shot shot = run.shoot(frame, artefact(name + ".png"));
    std::printf("    %s: frame %d, %d runs of the game\n", shot.png.c_str(), frame, run.runs());
    if (!shot.ok) return std::nullopt;
    EXPECT_TRUE(hasInOrder(shot.log, t.up))
        << name << ": the run that shot frame " << frame << " never showed " << joined(t.up) << ":\n"
        << tail(shot.log);
    if (!t.gone.empty()) {
        EXPECT_FALSE(hasInOrder(shot.log, concat(t.up, t.gone)))
            << name << ": the screen was already gone at frame " << frame << ":\n"
            << tail(shot.log);
    }
    EXPECT_EQ(countLines(shot.log, "HandleInterstitialOpened"),
              countLines(shot.log, "HandleInterstitialClosed"))
        << name << ": an interstitial was up at frame " << frame;
    EXPECT_EQ(countLines(shot.log, "error: "), 0) << name << ": the game logged errors:\n"
                                                  << tail(shot.log, 60);
    std::string error;
    auto img = ScreenImage::load(shot.png, error);
    if (!img) {
        ADD_FAILURE() << error;
        return std::nullopt;
    }
    EXPECT_EQ(img->width(), kShotWidth);
    EXPECT_EQ(img->height(), kShotHeight);
    // A blank, cleared or single-colour frame has next to no spread of brightness.
    EXPECT_GT(img->luminanceSpread(img->whole()), 25) << name << ": the frame is nearly flat (blank?)";
    return img;
}

// The share of `box` whose pixels pass `test` lies in [min, max].
void expectShare(const ScreenImage& img, const Box& box, const PixelTest& test, double min, double max,
                 const std::string& what) {
    double s = img.share(box, test);
    EXPECT_GE(s, min) << what << " " << describe(box) << ": share " << s;
    EXPECT_LE(s, max) << what << " " << describe(box) << ": share " << s;
}

double distance(const Rgb& a, const Rgb& b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

class Screens : public ::testing::Test {
  protected:
    std::string dir(const std::string& name) const { return m_scratch.file(name); }

    static std::vector<std::string> args(std::vector<std::string> more = {}) { return concat(kWindow, more); }

    // The way a player goes from a fresh start to the first level's clear screen, as a script of
    // clicks by object name and a drive. The frame of each is found from runs of the script so
    // far: when its screen is up. Returns the first `actions` of them, which lead to the screen
    // after the last, or nothing (and a failure) when a screen on the way never came.
    struct Route {
        std::string script; // the clicks so far
        int last = 1;       // the frame of the last of them
    };
    std::optional<Route> route(int actions) {
        struct Step {
            Timing up;          // the screen that must be up
            const char* action; // what is done on it
        };
        const Step way[] = {
            {{kMenuUp, 30}, "click Play"},     // main menu: play
            {{kGridUp, 30}, "click 1"},        // level grid: level 1
            {{kGarageUp, 30}, "click Play"},   // garage: the first car
            {{kLevelUp, 30}, "drive 0.6 0 0"}, // level 1: straight ahead into the bay
        };
        Route r;
        for (int i = 0; i < actions && i < 4; ++i) {
            GameRun run(dir("route-" + std::to_string(i)), args(), r.script);
            auto frame = frameToShoot(run, way[i].up, r.last);
            if (!frame) return std::nullopt;
            r.script += std::to_string(*frame) + " " + way[i].action + "\n";
            r.last = *frame;
        }
        return r;
    }

    ScratchDir m_scratch;
};

TEST_F(Screens, MainMenuHasItsLogoPlayButtonAndRowOfRoundButtons) {
    GameRun run(dir("menu"), args());
    const Timing t{kMenuUp, 30};
    auto frame = frameToShoot(run, t);
    ASSERT_TRUE(frame);
    auto img = shoot(run, *frame, "main-menu", t);
    ASSERT_TRUE(img);

    // The big green play button in the middle, with the background dark above and below it.
    expectShare(*img, ref(480, 405, 800, 500), isGreen, 0.6, 1, "the play button");
    expectShare(*img, ref(470, 368, 810, 390), isGreen, 0, 0.02, "above the play button");
    expectShare(*img, ref(470, 515, 810, 545), isGreen, 0, 0.02, "below the play button");
    auto c = img->centroid(ref(0, 360, 1280, 550), isGreen);
    ASSERT_TRUE(c) << "no green at all where the play button goes";
    EXPECT_NEAR(c->first, 640 * kScale, 25) << "the play button is centred";
    EXPECT_NEAR(c->second, 452 * kScale, 25);

    expectShare(*img, ref(560, 50, 720, 210), isBlue, 0.4, 1, "the logo");
    expectShare(*img, ref(420, 240, 860, 310), isYellow, 0.15, 0.8, "the title");

    // Six round buttons along the bottom, each standing out from the dark background between them.
    const Rgb between = img->mean(ref(320, 580, 360, 620));
    EXPECT_LT(between.luminance(), 60) << "the background between the round buttons";
    for (int k = 0; k < 6; ++k) {
        const int cx = 265 + 150 * k;
        const Rgb b = img->mean(ref(cx - 20, 580, cx + 20, 620));
        EXPECT_GT(b.luminance(), between.luminance() + 80) << "round button " << k << " at x " << cx;
    }
    expectShare(*img, ref(695, 580, 735, 620), isOrange, 0.4, 1, "the more-games button");
    expectShare(*img, ref(995, 580, 1035, 620), isRed, 0.2, 1, "the quit button");

    // The menu hides every banner: its slots show the background.
    expectShare(*img, kTopBannerSlot, isAdBlue, 0, 0.05, "the top banner slot");
    expectShare(*img, kBottomLeftSlot, isAdBlue, 0, 0.05, "the bottom-left slot");
}

TEST_F(Screens, LevelGridShowsSixtyButtonsWithOnlyTheFirstOpen) {
    auto r = route(1);
    ASSERT_TRUE(r);
    GameRun run(dir("grid"), args(), r->script);
    const Timing t{kGridUp, 30};
    auto frame = frameToShoot(run, t, r->last);
    ASSERT_TRUE(frame);
    auto img = shoot(run, *frame, "level-grid", t);
    ASSERT_TRUE(img);

    expectShare(*img, ref(320, 18, 960, 88), isYellow, 0.05, 0.8, "the title");
    expectShare(*img, ref(40, 28, 96, 84), isBlue, 0.4, 1, "the back button");
    // The dark panel shows between the buttons.
    const Rgb panel = img->mean(ref(419, 175, 424, 230));
    EXPECT_LT(panel.luminance(), 60) << "the level panel between buttons 1 and 2";

    // Ten by six buttons, each drawn against the panel, a lock on every level but the first. The grid
    // sits right of the bottom-left banner slot, so the ad there covers none of them.
    Rgb first, second;
    int checked = 0;
    for (int n = 1; n <= 60; ++n) {
        const int row = (n - 1) / 10, col = (n - 1) % 10;
        const int x0 = 333 + 93 * col, y0 = 168 + 82 * row;
        EXPECT_FALSE(ref(x0, y0, x0 + 84, y0 + 70).intersects(kBottomLeftSlot)) << "level " << n << " under the ad";
        ++checked;
        // The lower left of the button: clear of its number and of its lock.
        const Rgb body = img->mean(ref(x0 + 6, y0 + 44, x0 + 34, y0 + 64));
        EXPECT_GT(distance(body, panel), 25) << "level " << n << "'s button is not drawn over the panel";
        const double lock = img->share(ref(x0 + 50, y0 - 6, x0 + 90, y0 + 32), isYellow);
        if (n == 1) {
            EXPECT_LT(lock, 0.02) << "level 1 is open, yet shows a lock (" << lock << ")";
        } else {
            EXPECT_GT(lock, 0.08) << "level " << n << " is locked, yet shows no lock (" << lock << ")";
        }
        if (n == 1) first = body;
        if (n == 2) second = body;
    }
    EXPECT_EQ(checked, 60);
    EXPECT_GT(first.luminance(), second.luminance() + 30)
        << "the open level looks no brighter than a locked one";
}

TEST_F(Screens, GarageShowsTheCarOnItsStageBetweenTheArrows) {
    auto r = route(2);
    ASSERT_TRUE(r);
    GameRun run(dir("garage"), args(), r->script);
    const Timing t{kGarageUp, 30};
    auto frame = frameToShoot(run, t, r->last);
    ASSERT_TRUE(frame);
    auto img = shoot(run, *frame, "garage", t);
    ASSERT_TRUE(img);

    expectShare(*img, ref(320, 18, 960, 88), isYellow, 0.04, 0.8, "the title");
    // The back button, whole, below the top-left banner the garage shows.
    expectShare(*img, ref(40, 78, 96, 134), isBlue, 0.4, 1, "the back button");
    expectShare(*img, kTopLeftBannerSlot, isAdBlue, 0.3, 1, "the top-left banner");
    // The first car is red: its paint fills the middle of the stage and nothing above it.
    expectShare(*img, ref(600, 270, 940, 440), isRed, 0.06, 1, "the car on the stage");
    expectShare(*img, ref(600, 150, 940, 240), isRed, 0, 0.01, "above the car");
    auto c = img->centroid(ref(420, 140, 1140, 580), isRed);
    ASSERT_TRUE(c) << "no car paint anywhere on the stage";
    EXPECT_GT(c->first, 536 * kScale) << "the car is right of the left arrow";
    EXPECT_LT(c->first, 1148 * kScale) << "the car is left of the right arrow";
    EXPECT_GT(c->second, 250 * kScale);
    EXPECT_LT(c->second, 470 * kScale);

    expectShare(*img, ref(450, 322, 526, 398), isYellow, 0.5, 1, "the previous-car arrow");
    expectShare(*img, ref(1158, 322, 1234, 398), isYellow, 0.5, 1, "the next-car arrow");
    expectShare(*img, ref(48, 184, 388, 240), isYellow, 0.04, 0.8, "the car's name on the details panel");
    expectShare(*img, ref(960, 595, 1230, 665), isGreen, 0.6, 1, "the play button");
}

TEST_F(Screens, DrivingShowsTheCarFromBehindUnderTheFuelGaugeAndPauseButton) {
    // The attract mode: its simulated player through the menus, the autopilot at the wheel.
    GameRun run(dir("driving"), args({"--autopilot"}));
    // Three seconds into the level. The bay hides the driving interface at once; the log says so
    // 1.5 s later, with the clear screen.
    const Timing t{kLevelUp, 180, {"Clear"}, 90};
    auto frame = frameToShoot(run, t);
    ASSERT_TRUE(frame);
    auto img = shoot(run, *frame, "driving", t);
    ASSERT_TRUE(img);

    // The fuel gauge top left: the red can and a bar still nearly full of green.
    expectShare(*img, ref(38, 34, 78, 74), isRed, 0.3, 1, "the fuel can");
    expectShare(*img, ref(100, 40, 360, 68), isGreen, 0.6, 1, "the fuel bar");
    // The pause button top right.
    expectShare(*img, ref(1175, 40, 1240, 105), isBlue, 0.4, 1, "the pause button");

    // The lot itself: not one colour, and the car in the lower middle, seen from the chase camera
    // (from inside the car there would be no body in front of the camera).
    const Box scene = ref(0, 130, 1280, 720);
    EXPECT_GT(img->luminanceSpread(scene), 12) << "the 3D view is nearly flat";
    expectShare(*img, ref(540, 340, 740, 530), isRed, 0.2, 1, "the car");
    // Seen from a few metres behind, the car is a small part of the view, with the lot either side.
    expectShare(*img, scene, isRed, 0, 0.12, "the car's share of the view");
    expectShare(*img, ref(0, 300, 420, 500), isRed, 0, 0.02, "left of the car");
    expectShare(*img, ref(860, 300, 1280, 480), isRed, 0, 0.02, "right of the car");
    auto c = img->centroid(scene, isRed);
    ASSERT_TRUE(c) << "no car paint anywhere in the view";
    EXPECT_NEAR(c->first, 640 * kScale, 100 * kScale) << "the car is in the middle";
    EXPECT_GT(c->second, 360 * kScale) << "the car is in the lower half";
}

// The clear screen of level 1, driven there by script (the attract mode's player would press next
// level within a moment). It asks for the top banner and the bottom-left rectangle, and for a
// one-second video over itself: nothing closes the clear screen in a scripted run, so the shot
// waits well past the video. The main menu hides every banner: the same slots there must look
// different — the banner's own colour where it is shown, none where it is hidden.
TEST_F(Screens, ClearScreenShowsItsPanelAndBannersOverTheDimmedLot) {
    auto r = route(4);
    ASSERT_TRUE(r);
    GameRun run(dir("clear"), args(), r->script);
    const Timing t{kClearUp, 180};
    auto frame = frameToShoot(run, t, r->last);
    ASSERT_TRUE(frame);
    auto img = shoot(run, *frame, "clear", t);
    ASSERT_TRUE(img);

    // Dimmed around the card (clear of the banner slots).
    EXPECT_LT(img->mean(ref(0, 100, 240, 460)).luminance(), 90) << "left of the card";
    EXPECT_LT(img->mean(ref(1040, 60, 1280, 700)).luminance(), 90) << "right of the card";
    // The light card with its title, three stars and three buttons.
    EXPECT_GT(img->mean(ref(300, 200, 460, 240)).luminance(), 200) << "the card";
    expectShare(*img, ref(450, 125, 830, 180), isYellow, 0.15, 0.9, "the title");
    for (int k = 0; k < 3; ++k) {
        const int x0 = 482 + 110 * k;
        expectShare(*img, ref(x0, 252, x0 + 96, 348), isYellow, 0.2, 1, "star " + std::to_string(k));
    }
    expectShare(*img, ref(310, 435, 490, 525), isOrange, 0.4, 1, "the restart button");
    expectShare(*img, ref(550, 435, 730, 525), isBlue, 0.4, 1, "the main-menu button");
    expectShare(*img, ref(790, 435, 970, 525), isGreen, 0.4, 1, "the next-level button");

    GameRun menuRun(dir("menu"), args());
    const Timing m{kMenuUp, 30};
    auto menuFrame = frameToShoot(menuRun, m);
    ASSERT_TRUE(menuFrame);
    auto menu = shoot(menuRun, *menuFrame, "banners-hidden", m);
    ASSERT_TRUE(menu);
    struct Slot {
        const char* name;
        Box box;
    };
    for (const Slot& slot :
         {Slot{"the top banner", kTopBannerSlot}, Slot{"the bottom-left rectangle", kBottomLeftSlot}}) {
        const double shown = img->share(slot.box, isAdBlue), hidden = menu->share(slot.box, isAdBlue);
        EXPECT_LT(hidden, 0.05) << slot.name << " on the main menu (" << hidden
                                << " of its slot in the ad's blue)";
        EXPECT_GT(shown, 0.3) << slot.name << " is not on the clear screen (" << shown
                              << " of its slot in the ad's blue)";
        EXPECT_GT(img->meanDifference(*menu, slot.box), 30)
            << slot.name << "'s slot looks the same on both screens";
    }
}

} // namespace

TEST_F(Screens, ATallWindowShowsTheGarageWholeInABandBetweenDarkBars) {
    // A phone-shaped window, held upright: the game keeps its landscape screens whole in a 4:3
    // band across the middle rather than stretching them up the window.
    auto r = route(2);
    ASSERT_TRUE(r);
    constexpr int kW = 540, kH = 1200, kBand = 405; // 540 / (4/3)
    constexpr int kTop = (kH - kBand) / 2;
    GameRun run(dir("tall"), {"--size", "540x1200"}, r->script);
    const Timing t{kGarageUp, 30};
    auto frame = frameToShoot(run, t, r->last);
    ASSERT_TRUE(frame);
    GameRun::Shot shot = run.shoot(*frame, artefact("tall-window.png"));
    ASSERT_TRUE(shot.ok) << shot.output;
    EXPECT_TRUE(hasInOrder(shot.log, t.up)) << tail(shot.log);
    std::string error;
    auto img = ScreenImage::load(shot.png, error);
    ASSERT_TRUE(img) << error;
    ASSERT_EQ(img->width(), kW);
    ASSERT_EQ(img->height(), kH);
    auto dark = [](int cr, int cg, int cb) { return cr < 24 && cg < 24 && cb < 30; };
    expectShare(*img, {0, 0, kW, kTop - 2}, dark, 0.99, 1, "the bar above");
    expectShare(*img, {0, kTop + kBand + 2, kW, kH}, dark, 0.99, 1, "the bar below");
    expectShare(*img, {0, kTop + 4, kW, kTop + kBand - 4}, dark, 0, 0.2, "the band");
    // The garage as in any 4:3 window: the car on its stage in the middle, the play button bottom
    // right, the title at the top.
    auto car = img->centroid({0, kTop, kW, kTop + kBand}, isRed);
    ASSERT_TRUE(car) << "no car paint in the band";
    EXPECT_NEAR(car->first, kW * 0.6, kW * 0.15);
    EXPECT_NEAR(car->second, kTop + kBand * 0.5, kBand * 0.15);
    expectShare(*img, {kW * 3 / 4, kTop + kBand * 5 / 6, kW, kTop + kBand}, isGreen, 0.3, 1, "the play button");
    expectShare(*img, {kW / 3, kTop, kW * 2 / 3, kTop + kBand / 10}, isYellow, 0.04, 0.8, "the title");
}
