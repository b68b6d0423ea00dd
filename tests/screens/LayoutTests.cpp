// Every screen of the game judged from its layout, as the real executable draws it offscreen: a
// player's way through the menus, the level grid, the garage and a level, one screen after another
// in one run, and at each screen where every button, banner and toast is (--layout). No banner
// slot may lie over a button a player can reach, nor a toast over one; and at the start of a level
// the bay's marker is in the frame, clear of the car and of the screen's top band, and drawn in its
// colour.
//
// The frames are found as the screen tests find theirs: the game's log says when each screen came
// up (searched over headless runs of the way so far), and any interstitial it brought has closed.
#include "GameRun.h"
#include "ScreenImage.h"

#include "tests/support/SceneFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <sstream>

using namespace kb::test;
using nlohmann::json;

namespace {

constexpr int kSearchFrames = 1500;
constexpr int kAdLimit = 1200;
constexpr int kAdOpens = 40;

std::string artefact(const std::string& file) {
    std::filesystem::create_directories(KB_ARTEFACT_DIR);
    return std::string(KB_ARTEFACT_DIR) + "/" + file;
}

struct PixelBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    static std::optional<PixelBox> of(const json& r) {
        if (!r.is_array() || r.size() != 4) return std::nullopt;
        return PixelBox{r[0].get<double>(), r[1].get<double>(), r[2].get<double>(), r[3].get<double>()};
    }
    PixelBox grown(double d) const { return {x0 - d, y0 - d, x1 + d, y1 + d}; }
    bool intersects(const PixelBox& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    std::string text() const {
        std::ostringstream s;
        s << "[" << x0 << "," << y0 << " .. " << x1 << "," << y1 << "]";
        return s.str();
    }
};

// A player's way through the game, built one screen at a time: each step waits for its screen's
// log lines (after all the earlier ones), then for any interstitial to close, and notes the frame.
class Way {
  public:
    Way(std::string dir, std::vector<std::string> args, std::vector<std::pair<std::string, int>> prefs)
        : m_dir(std::move(dir)), m_args(std::move(args)), m_prefs(std::move(prefs)) {}

    // The frame `settle` frames after `signal` showed in the log and the screen was uncovered.
    std::optional<int> waitFor(const std::vector<std::string>& signal, int settle = 20) {
        GameRun run = this->run("wait-" + std::to_string(m_waits++));
        std::vector<std::string> all = m_signals;
        all.insert(all.end(), signal.begin(), signal.end());
        auto up = run.firstFrameWith(all, m_last, m_last + kSearchFrames);
        if (!up) {
            auto log = run.logAt(m_last + kSearchFrames);
            ADD_FAILURE() << "the log never showed the lines of step " << m_waits << " by frame "
                          << m_last + kSearchFrames << " (the way so far:\n"
                          << m_script << "); it ends:\n"
                          << (log ? tail(*log) : std::string());
            return std::nullopt;
        }
        // An interstitial the screen asked for opens a little later (its load, the viewer): look
        // from after that.
        auto uncovered = run.firstFrameWithoutInterstitial(*up + kAdOpens, *up + kAdLimit);
        if (!uncovered) {
            ADD_FAILURE() << "an interstitial was still up " << kAdLimit << " frames after frame " << *up;
            return std::nullopt;
        }
        m_signals = all;
        m_last = *uncovered + settle;
        return m_last;
    }
    // An action of the script in the frame after the last one waited for or acted in (plus
    // `later`): a layout noted at a frame sees the screen before that frame's action.
    void act(const std::string& line, int later = 0) {
        m_last += 1 + later;
        m_script += std::to_string(m_last) + " " + line + "\n";
    }
    void dumpHere(const std::string& name) { m_dumps.emplace_back(name, m_last); }

    // One drawn run to the last frame, with the layout of every screen noted.
    struct Screens {
        std::vector<std::pair<std::string, json>> layouts;
        GameRun::Shot shot;
    };
    std::optional<Screens> shoot(const std::string& name) {
        GameRun run = this->run("shot");
        std::vector<int> at;
        for (auto& d : m_dumps) at.push_back(d.second);
        Screens s;
        s.shot = run.shoot(m_last, artefact(name + ".png"), at);
        if (!s.shot.ok) return std::nullopt;
        EXPECT_EQ(countLines(s.shot.log, "error: "), 0) << "the game logged errors:\n" << tail(s.shot.log, 60);
        if (s.shot.layouts.size() != m_dumps.size()) {
            ADD_FAILURE() << s.shot.layouts.size() << " layouts written for " << m_dumps.size() << " frames";
            return std::nullopt;
        }
        for (size_t i = 0; i < m_dumps.size(); ++i) s.layouts.emplace_back(m_dumps[i].first, json::parse(s.shot.layouts[i]));
        return s;
    }

  private:
    GameRun run(const std::string& sub) {
        GameRun r(m_dir + "/" + sub, m_args, m_script);
        r.presetPrefs(m_prefs);
        return r;
    }
    std::string m_dir;
    std::vector<std::string> m_args;
    std::vector<std::pair<std::string, int>> m_prefs;
    std::string m_script;
    std::vector<std::string> m_signals;
    std::vector<std::pair<std::string, int>> m_dumps;
    int m_last = 1;
    int m_waits = 0;
};

bool hasPanel(const json& layout, const std::string& name) {
    for (const auto& p : layout["panels"])
        if (p.get<std::string>() == name) return true;
    return false;
}

// No banner shown and no toast may come within `gap` reference units of a button a player can
// reach (buttons under a dialog's dim are out of reach: the dialog is what the player faces).
void expectClear(const std::string& screen, const json& layout, double gap) {
    SCOPED_TRACE(screen);
    EXPECT_FALSE(layout["fullScreenAd"].get<bool>()) << "a full-screen ad covers the screen";
    const double scale = std::min(layout["width"].get<double>() / 1280.0, layout["height"].get<double>() / 720.0);
    int reachable = 0;
    for (const auto& b : layout["buttons"]) {
        if (!b["reachable"].get<bool>()) continue;
        ++reachable;
        auto button = PixelBox::of(b["rect"]);
        ASSERT_TRUE(button);
        for (const auto& banner : layout["banners"]) {
            auto slot = PixelBox::of(banner["rect"]);
            ASSERT_TRUE(slot);
            EXPECT_FALSE(slot->grown(gap * scale).intersects(*button))
                << "the " << banner["position"].get<std::string>() << " banner " << slot->text() << " is within "
                << gap << " units of " << b["path"].get<std::string>() << " " << button->text();
        }
        if (!layout["toast"].is_null()) {
            auto toast = PixelBox::of(layout["toast"]["rect"]);
            ASSERT_TRUE(toast);
            EXPECT_FALSE(toast->intersects(*button))
                << "the toast '" << layout["toast"]["text"].get<std::string>() << "' " << toast->text() << " covers "
                << b["path"].get<std::string>() << " " << button->text();
        }
    }
    EXPECT_GT(reachable, 0) << "no button in reach at all";
}

// Menu and its three dialogs, the level grid, the garage (and its toast), a level: driving, paused,
// its settings, cleared.
class EveryScreen : public ::testing::TestWithParam<const char*> {
  protected:
    ScratchDir m_scratch;
};

TEST_P(EveryScreen, NoBannerSlotNorToastComesNearAButtonAPlayerCanReach) {
    const std::string size = GetParam();
    Way way(m_scratch.file("way"), {"--size", size}, {{"clear", 61}});
    struct Stop {
        const char* name;
        std::vector<std::string> signal; // the log lines that say it is up
        const char* panel;                // a panel that must be up then
        std::vector<std::string> after;   // what the player does next
    };
    const Stop stops[] = {
        {"menu", {"ShowHideRectangleBottomRight"}, "MenuPanel", {"click Buttons/Settings"}},
        {"menu settings", {"ShowMobileInterstitial called"}, "Setings", {"click Setings/Card/Close"}},
        {"menu again", {"ShowHideBannerTop@"}, "MenuPanel", {"click Buttons/Quit"}},
        {"quit dialog", {"Interstitial_Video_Mobile called"}, "QuitPanel", {"click QuitPanel/Card/No"}},
        {"menu once more", {"ShowHideBannerTop@"}, "MenuPanel", {"click Buttons/Privacy"}},
        {"privacy", {"ShowMobileInterstitial called"}, "PrivacyPanel", {"click PrivacyPanel/Card/Close"}},
        {"menu at last", {"ShowHideBannerTop@"}, "MenuPanel", {"click MenuPanel/Play"}},
        {"level grid", {"CLEAR UPTO="}, "Levels", {"click Levels/1"}},
        {"garage", {"level1"}, "Unlock", {"click Canvas/Next", "click Canvas/Unlock"}},
        {"garage, not enough coins", {"Not enough Coins!"}, "Unlock", {"click Canvas/Previous", "click Canvas/Play"}},
        {"level start", {"touch"}, "MainCanvas", {}},
        {"driving", {}, "MainCanvas", {"key escape down", "key escape up"}},
        {"paused", {"Interstitial_Video_Mobile called"}, "PauseCanvas", {"key escape down", "key escape up"}},
        {"driving again", {"ShowHideRectangleBottomLeft@"}, "MainCanvas", {"click SettingsButton"}},
        {"level settings", {"ShowMobileInterstitial called"}, "SettingPanel", {"key escape down", "key escape up"}},
        {"back to driving", {"ShowHideBannerTop@"}, "MainCanvas", {"drive 0.6 0 0"}},
        {"cleared", {"Clear"}, "ClearCanvas", {}}, // "Clear61level1": every level is open
    };
    for (const Stop& s : stops) {
        std::optional<int> at = s.signal.empty() ? way.waitFor({}, 240) : way.waitFor(s.signal);
        ASSERT_TRUE(at) << "on the way to the " << s.name << " screen";
        way.dumpHere(s.name);
        int later = 0;
        for (const std::string& a : s.after) way.act(a, later), later = 5;
    }
    auto screens = way.shoot("every-screen-" + size);
    ASSERT_TRUE(screens);
    size_t i = 0;
    for (const Stop& s : stops) {
        const auto& [name, layout] = screens->layouts[i++];
        EXPECT_TRUE(hasPanel(layout, s.panel) || [&] {
            for (const auto& b : layout["buttons"])
                if (b["path"].get<std::string>().find(s.panel) != std::string::npos) return true;
            return false;
        }()) << name << ": " << s.panel << " is not up at frame " << layout["frame"];
        expectClear(name, layout, 16);
    }
    // The toast of the garage's refused unlock was up, and clear of the buttons it speaks of.
    EXPECT_FALSE(screens->layouts[9].second["toast"].is_null()) << "the not-enough-coins toast";
    // The outcome and pause screens ask for the bottom-left rectangle: it was there to be judged.
    for (size_t k : {12u, 14u, 16u}) {
        bool bottomLeft = false;
        for (const auto& b : screens->layouts[k].second["banners"])
            bottomLeft = bottomLeft || b["position"].get<std::string>() == "BottomLeft";
        EXPECT_TRUE(bottomLeft) << screens->layouts[k].first << " without its bottom-left rectangle";
    }
}

INSTANTIATE_TEST_SUITE_P(WindowShapes, EveryScreen, ::testing::Values("960x540", "800x600", "540x960"),
                         [](const ::testing::TestParamInfo<const char*>& p) {
                             std::string n = p.param;
                             return "Size" + n.replace(n.find('x'), 1, "by");
                         });

// A crash after a checkpoint: the second-chance panel, and with no video to be had its toast, then
// the fail screen.
TEST(OutcomeScreens, SecondChanceItsToastAndTheFailScreenKeepClearOfTheirButtons) {
    ScratchDir scratch;
    for (const char* ads : {"watch", "fail"}) {
        SCOPED_TRACE(std::string("--ads ") + ads);
        Way way(scratch.file(std::string("way-") + ads), {"--size", "960x540", "--ads", ads}, {{"clear", 61}});
        // Level 10 runs north from the spawn through checkpoint 0 into the wall at the lane's end.
        ASSERT_TRUE(way.waitFor({"ShowHideRectangleBottomRight"}));
        way.act("click MenuPanel/Play");
        ASSERT_TRUE(way.waitFor({"CLEAR UPTO="}));
        way.act("click Levels/10");
        ASSERT_TRUE(way.waitFor({"level10"}));
        way.act("click Canvas/Play");
        ASSERT_TRUE(way.waitFor({"touch"}));
        way.act("drive 0.5 0 0");
        ASSERT_TRUE(way.waitFor({"col0", "ShowHideRectangleBottomLeft*"}, 30));
        way.dumpHere("second chance");
        std::vector<const char*> panels = {"FailedBeforePanel"};
        if (std::string(ads) == "fail") {
            // Nothing to watch: the toast says so, over the panel, at once.
            way.act("click FailedBeforePanel/Card/WatchVideo");
            ASSERT_TRUE(way.waitFor({}, 10));
            way.dumpHere("second chance, no video");
            panels.push_back("FailedBeforePanel");
        }
        way.act("click FailedBeforePanel/Card/NoThanks");
        ASSERT_TRUE(way.waitFor({"Interstitial_Video_Mobile called"}));
        way.dumpHere("fail screen");
        panels.push_back("FailedCanvas");
        auto screens = way.shoot(std::string("outcome-") + ads);
        ASSERT_TRUE(screens);
        ASSERT_EQ(screens->layouts.size(), panels.size());
        for (size_t i = 0; i < panels.size(); ++i) {
            const auto& [name, layout] = screens->layouts[i];
            EXPECT_TRUE(hasPanel(layout, panels[i])) << name << " at frame " << layout["frame"];
            expectClear(name, layout, 16);
        }
        if (std::string(ads) == "fail") {
            const json& toast = screens->layouts[1].second["toast"];
            ASSERT_FALSE(toast.is_null()) << "the no-video toast";
            EXPECT_EQ(toast["text"], "sorry!no video avalible");
        } else {
            bool bottomLeft = false;
            for (const auto& b : screens->layouts[0].second["banners"])
                bottomLeft = bottomLeft || b["position"].get<std::string>() == "BottomLeft";
            EXPECT_TRUE(bottomLeft) << "the second chance without its bottom-left rectangle";
        }
    }
}

// At the start of a level (its first view, frames after it came up) the bay's marker is in the
// frame, below the screen's top band of buttons and banners, away from the car, and drawn: its
// colour shows where the layout says it is.
bool isMarker(int r, int g, int b) { return g > 150 && b > 170 && r < 0.55 * g; }

class LevelStart : public ::testing::TestWithParam<int> {
  protected:
    ScratchDir m_scratch;
};

TEST_P(LevelStart, TheBaysMarkerIsInTheFrameClearOfTheCarAndTheTopBand) {
    const int level = GetParam();
    Way way(m_scratch.file("way"), {"--size", "960x540"}, {{"clear", 61}});
    ASSERT_TRUE(way.waitFor({"ShowHideRectangleBottomRight"}));
    way.act("click MenuPanel/Play");
    ASSERT_TRUE(way.waitFor({"CLEAR UPTO="}));
    way.act("click Levels/" + std::to_string(level));
    ASSERT_TRUE(way.waitFor({"level" + std::to_string(level)}));
    way.act("click Canvas/Play");
    // Half a second in: the first view, as the player first sees the level.
    ASSERT_TRUE(way.waitFor({"touch"}, 30));
    way.dumpHere("level start");
    auto screens = way.shoot("level-" + std::to_string(level) + "-start");
    ASSERT_TRUE(screens);
    const json& layout = screens->layouts.front().second;
    ASSERT_EQ(layout["scene"].get<std::string>().rfind("GamePlay", 0), 0u) << layout["scene"];
    ASSERT_FALSE(layout["marker"].is_null()) << "no bay marker in the level";
    ASSERT_FALSE(layout["car"].is_null()) << "no car";
    const json& m = layout["marker"];
    ASSERT_TRUE(m["inFront"].get<bool>()) << "the marker is behind the camera";
    auto marker = PixelBox::of(m["rect"]);
    auto car = PixelBox::of(layout["car"]["rect"]);
    ASSERT_TRUE(marker && car) << "the car or the marker is behind the camera";
    const double w = layout["width"], h = layout["height"];
    const double mx = (marker->x0 + marker->x1) / 2, my = (marker->y0 + marker->y1) / 2;
    EXPECT_TRUE(mx > 0 && mx < w && my > 0 && my < h) << "the marker's middle " << mx << "," << my << " is off the frame";
    EXPECT_FALSE(marker->intersects(*car)) << "the car " << car->text() << " hides the marker " << marker->text();
    // Below the band of the top banner, the coin badge and the round buttons (134 units at 16:9).
    EXPECT_GT(marker->y0, 134 * h / 720) << "the marker sits under the top band " << marker->text();
    for (const auto& b : layout["buttons"]) {
        auto button = PixelBox::of(b["rect"]);
        ASSERT_TRUE(button);
        EXPECT_FALSE(button->intersects(*marker)) << b["path"].get<std::string>() << " covers the marker";
    }
    // Drawn in its colour, there.
    std::string error;
    auto img = ScreenImage::load(screens->shot.png, error);
    ASSERT_TRUE(img) << error;
    const Box where{static_cast<int>(marker->x0), static_cast<int>(marker->y0), static_cast<int>(marker->x1) + 1,
                    static_cast<int>(marker->y1) + 1};
    EXPECT_GT(img->share(where, isMarker), 0.08) << "the marker's colour is not where the layout puts it";
    EXPECT_LT(img->share(img->whole(), isMarker), 0.05) << "the marker's colour is all over the frame";
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelStart, ::testing::Values(1, 10, 25, 40, 55),
                         [](const ::testing::TestParamInfo<int>& p) { return "Level" + std::to_string(p.param); });

} // namespace
