#pragma once
// The SDK stand-ins on screen, drawn over every canvas: the ad network's banners at their slots
// and sizes (320 x 50 and 300 x 250 reference units at the top, bottom, top-left, bottom-left,
// bottom-right), a shown interstitial (closed with its X), a rewarded or placement video (countdown,
// skip while it plays, close once it has played), the Android bridge's toast and share sheet.
// Presses on them go to the network (close, skip, banner clicks) and never reach the game below.
// It lives in bridges/, beside app/, so the engine never depends on the SDK stand-ins.
#include "engine/render/UiPainter.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kb::sdk {
class SimulatedAdNetwork;
}

namespace kb {

class Engine;
class UiLayout;

class SdkOverlay final : public UiOverlay {
public:
    // Draws and answers for the SDK installed in `engine`.
    explicit SdkOverlay(Engine& engine) : m_engine(engine) {}

    void draw(UiPainter& painter, int widthPx, int heightPx, double now) override;
    bool press(Vec2 px, int widthPx, int heightPx) override;
    bool covers(Vec2 px, int widthPx, int heightPx) const override;
    bool modal() const override;
    // Escape (Android's back) closes an interstitial or a video that has played.
    bool key(const std::string& name) override;

    // Adds the overlay to the engine's UiOverlayStack (once) and returns it.
    static std::shared_ptr<SdkOverlay> install(Engine& engine);
    static void uninstall(Engine& engine);

    // Where things are, in window pixels, for a window of w x h (also used by tests).
    struct Layout {
        float scale = 1;
        Rect card, close, skip, install;
    };
    static Layout layout(int w, int h, bool video);

    // Where a banner `width` x `height` units big at AdPosition `position` is drawn, in window
    // pixels (origin bottom-left).
    static Rect bannerRect(int position, int width, int height, int w, int h);
    // Where the toast pill goes for a text `textWidthPx` wide, in window pixels: the first of its
    // places (the bottom first, as on a phone, then up the screen) that covers none of `buttons`
    // and `banners` (with a little room around them) nor `panels`; where every place covers one,
    // the one that covers least. The text goes where the player can read it without losing the
    // buttons it speaks of.
    static Rect toastRect(float textWidthPx, int w, int h, const std::vector<Rect>& buttons, const std::vector<Rect>& banners,
                          const std::vector<Rect>& panels = {});
    // The toast of `engine` now, if one is shown: its text and where it is drawn over the canvases
    // laid out as `ui` (also for tests and the layout dump).
    struct ToastPlace {
        std::string text;
        Rect rect;
    };
    static std::optional<ToastPlace> visibleToast(Engine& engine, const UiLayout& ui, int w, int h);
    // The banners of `engine` shown now, where they are drawn.
    static std::vector<Rect> shownBanners(Engine& engine, int w, int h);

private:
    sdk::SimulatedAdNetwork* network() const;

    Engine& m_engine;
    std::map<uint64_t, double> m_videoLength; // the longest time left seen for each video, its length
};

} // namespace kb
