/*
 * Paints the simulated SDK's screens over the game (banner ads, a full-screen ad, the share sheet,
 * a toast) and turns presses and the escape key into calls on the ad network. What is on show
 * belongs to the ad network and the Android bridge and is read afresh on each call; the overlay
 * itself remembers only how long videos run. Sizes are written in reference units, and
 * UiLayout::canvasScale turns them into pixels, with y growing upwards. Drawing and hit testing
 * take their rectangles from the same helpers, so a change to one of those moves the picture and
 * its touch area together.
 */
#include "SdkOverlay.h"

#include "engine/core/Engine.h"
#include "engine/render/Font.h"
#include "engine/ui/Image.h"
#include "engine/render/UiLayout.h"
#include "engine/render/UiOverlayStack.h"
#include "sdk/AndroidBridge.h"
#include "sdk/SdkRuntime.h"
#include "sdk/SimulatedAdNetwork.h"

#include <algorithm>
#include <cmath>

namespace kb {

namespace {

// The overlay installed in an engine, kept in its context.
struct Installed {
    // Shares ownership with whoever holds the pointer install() returned, so the overlay can
    // outlive this slot.
    std::shared_ptr<SdkOverlay> overlay;
};

// Scales the position as well as the size, so it suits only rectangles measured from the screen's
// corner, not offsets inside another rectangle.
Rect scaled(const Rect& r, float s) { return {r.x * s, r.y * s, r.w * s, r.h * s}; }

// Reference-unit rect of a banner of `size` at `pos` on a root of rw x rh.
Rect slotRect(sdk::AdPosition pos, sdk::AdSize size, float rw, float rh) {
    // Worked example: a 320 x 50 banner at Top on a 1280 x 720 root gives {480, 670, 320, 50}, its
    // upper edge touching the top of the screen.
    float w = static_cast<float>(size.width), h = static_cast<float>(size.height);
    switch (pos) {
    case sdk::AdPosition::Top: return {(rw - w) * 0.5f, rh - h, w, h};
    case sdk::AdPosition::Bottom: return {(rw - w) * 0.5f, 0, w, h};
    case sdk::AdPosition::TopLeft: return {0, rh - h, w, h};
    case sdk::AdPosition::BottomLeft: return {0, 0, w, h};
    case sdk::AdPosition::BottomRight: return {rw - w, 0, w, h};
    }
    return {0, 0, w, h};
}

// Takes the root's width in reference units but returns pixels. With rw = 1280 the sheet starts at
// x = 280, 16 units above the bottom edge. Both draw() and covers() use it.
Rect shareSheet(float rw, float s) { return scaled({(rw - 720) * 0.5f, 16, 720, 300}, s); }

// `r` is already in pixels; `s` scales only the paddings, icons and text inside it.
void drawBanner(UiPainter& p, const sdk::BannerOverlay& b, const Rect& r, float s) {
    // The height in reference units picks the arrangement: a 320 x 50 strip puts icon, title and
    // button side by side, while a 300 x 250 box stacks them.
    bool tall = b.size.height > 100;
    p.sprite("panel", r, {1, 1, 1, 1}, s * 0.5f);
    Rect inner{r.x + 3 * s, r.y + 3 * s, r.w - 6 * s, r.h - 6 * s};
    p.sprite("rounded", inner, {0.16f, 0.42f, 0.95f, 1}, s * 0.5f);
    if (!tall) {
        float icon = inner.h - 8 * s;
        p.sprite("button_round_orange", {inner.x + 4 * s, inner.y + 4 * s, icon, icon}, {1, 1, 1, 1}, s * 0.4f);
        p.sprite("icon_car", {inner.x + 4 * s + icon * 0.18f, inner.y + 4 * s + icon * 0.18f, icon * 0.64f, icon * 0.64f}, {1, 1, 1, 1}, s);
        // The title stops short of the button. In a 320-wide banner the inner width is 314 and the
        // icon 36, so the title spans 48 to 236 and the button starts at 240.
        p.text(b.creative.title, {inner.x + icon + 12 * s, inner.y, inner.w - icon - 90 * s, inner.h},
               18 * s, {1, 1, 1, 1}, TextAlign::Left, true);
        Rect go{inner.x + inner.w - 74 * s, inner.y + 7 * s, 68 * s, inner.h - 14 * s};
        p.sprite("button_green", go, {1, 1, 1, 1}, s * 0.5f);
        p.text("OPEN", go, 15 * s, {1, 1, 1, 1}, TextAlign::Center, true);
    } else {
        // Stacked from the bottom up, a 250-high banner (244 inside) has the button at 14 to 62,
        // the title at 70 to 110 and the icon at 122 to 218. The icon hangs from the top edge, so
        // a much lower banner would push it into the title.
        float icon = 96 * s;
        Rect ic{inner.x + (inner.w - icon) * 0.5f, inner.y + inner.h - icon - 26 * s, icon, icon};
        p.sprite("button_round_orange", ic, {1, 1, 1, 1}, s * 0.5f);
        p.sprite("icon_car", {ic.x + icon * 0.18f, ic.y + icon * 0.18f, icon * 0.64f, icon * 0.64f}, {1, 1, 1, 1}, s);
        p.text(b.creative.title, {inner.x, inner.y + 70 * s, inner.w, 40 * s}, 24 * s, {1, 1, 1, 1}, TextAlign::Center, true);
        Rect go{inner.x + 50 * s, inner.y + 14 * s, inner.w - 100 * s, 48 * s};
        p.sprite("button_green", go, {1, 1, 1, 1}, s * 0.6f);
        p.text("PLAY NOW", go, 20 * s, {1, 1, 1, 1}, TextAlign::Center, true);
    }
    Rect tag{r.x + 2 * s, r.y + r.h - 18 * s, 26 * s, 16 * s};
    p.sprite("rounded", tag, {1.0f, 0.79f, 0.16f, 1}, s * 0.3f);
    p.text("Ad", tag, 11 * s, {0.1f, 0.1f, 0.1f, 1}, TextAlign::Center, true);
}

} // namespace

namespace {
// Null when the engine has no SDK runtime; callers then behave as if no ad were showing.
sdk::SimulatedAdNetwork* networkOf(Engine& engine) {
    sdk::SdkRuntime* rt = sdk::SdkRuntime::of(engine);
    return rt ? &rt->ads() : nullptr;
}
// Shared area in square pixels. Both sides must be positive on their own: for rectangles apart in
// x and in y, two negative numbers would multiply into a false overlap. Touching edges count as
// zero.
float overlap(const Rect& a, const Rect& b) {
    const float x = std::min(a.x + a.w, b.x + b.w) - std::max(a.x, b.x);
    const float y = std::min(a.y + a.h, b.y + b.h) - std::max(a.y, b.y);
    return x > 0 && y > 0 ? x * y : 0;
}
} // namespace

Rect SdkOverlay::bannerRect(int position, int width, int height, int w, int h) {
    const float s = UiLayout::canvasScale(w, h);
    const float rw = static_cast<float>(w) / s, rh = static_cast<float>(h) / s;
    return scaled(slotRect(static_cast<sdk::AdPosition>(position), sdk::AdSize{width, height}, rw, rh), s);
}

std::vector<Rect> SdkOverlay::shownBanners(Engine& engine, int w, int h) {
    std::vector<Rect> out;
    // The same visible-and-loaded test as in draw(), so the toast makes way only for banners that
    // are painted.
    if (sdk::SimulatedAdNetwork* net = networkOf(engine))
        for (const auto& b : net->overlay().banners)
            if (b.visible && b.loaded)
                out.push_back(bannerRect(static_cast<int>(b.position), b.size.width, b.size.height, w, h));
    return out;
}

// Tries the candidate heights in order and returns the first where the pill covers nothing; if
// every height covers something, the one with the smallest covered area wins.
Rect SdkOverlay::toastRect(float textWidthPx, int w, int h, const std::vector<Rect>& buttons, const std::vector<Rect>& banners,
                           const std::vector<Rect>& panels) {
    const float s = UiLayout::canvasScale(w, h);
    const float rh = static_cast<float>(h) / s;
    // 35 units of padding on each side of the text, capped so that a long text still leaves 20
    // units free at each screen edge.
    const float tw = std::min(textWidthPx + 70 * s, static_cast<float>(w) - 40 * s);
    const float x = (static_cast<float>(w) - tw) * 0.5f, ph = 66 * s, gap = 10 * s;
    // Heights of the pill's bottom edge, in reference units: a phone's place first, then up the
    // screen in steps, then the very bottom.
    std::vector<float> places = {110};
    // On a root 720 high this adds 180, 225 and so on up to 585, since the pill's 66 units must
    // end at least 60 below the top.
    for (float y = 180; y + 66 <= rh - 60; y += 45) places.push_back(y);
    places.push_back(20);
    Rect best{x, 110 * s, tw, ph};
    float bestCover = -1;
    for (float y : places) {
        const Rect r{x, y * s, tw, ph};
        // Buttons and banners are tested against the pill grown by the gap, so it keeps its
        // distance from them. Panels are tested against the bare pill, which may sit right beside
        // one.
        const Rect roomy{r.x - gap, r.y - gap, r.w + 2 * gap, r.h + 2 * gap};
        float cover = 0;
        for (const Rect& b : buttons) cover += overlap(roomy, b);
        for (const Rect& b : banners) cover += overlap(roomy, b);
        for (const Rect& b : panels) cover += overlap(r, b);
        if (cover <= 0) return r;
        // The strict comparison keeps the earlier place on a tie, so the order of `places` is also
        // the order of preference. A bestCover of -1 means nothing has been measured yet.
        if (bestCover < 0 || cover < bestCover) best = r, bestCover = cover;
    }
    return best;
}

// `ui` must have been built for the same w and h, because its element rectangles are compared
// directly with pixel positions worked out here.
std::optional<SdkOverlay::ToastPlace> SdkOverlay::visibleToast(Engine& engine, const UiLayout& ui, int w, int h) {
    const sdk::Toast* toast = sdk::AndroidBridge::visibleToast(sdk::AndroidBridge::now());
    if (!toast) return std::nullopt;
    const float s = UiLayout::canvasScale(w, h);
    // What the player may be reading or about to press: every button in reach, and the badges and
    // small panels in reach (a price, the car's details) — not the dims and cards that fill the screen.
    std::vector<Rect> buttons, panels;
    for (const UiElement* e : ui.visibleButtons())
        if (ui.reachable(*e)) buttons.push_back(e->rect);
    const float screen = static_cast<float>(w) * static_cast<float>(h);
    for (const UiElement& e : ui.elements()) {
        const Image* img = e.object->get<Image>();
        // An image of exactly a quarter of the screen still counts: on 1280 x 720 the limit is
        // 230,400 square pixels, which a 480 x 480 panel just meets.
        if (!img || !img->enabled() || !img->raycastTarget || e.rect.w * e.rect.h > 0.25f * screen) continue;
        if (ui.reachable(e)) panels.push_back(e.rect);
    }
    // The size and the false flag must match the p.text call for the toast in draw(), or the pill
    // would be sized for a different text width.
    const float textWidth = Font::get(engine, false).measure(toast->text, 28 * s);
    return ToastPlace{toast->text, toastRect(textWidth, w, h, buttons, shownBanners(engine, w, h), panels)};
}

sdk::SimulatedAdNetwork* SdkOverlay::network() const {
    sdk::SdkRuntime* rt = sdk::SdkRuntime::of(m_engine);
    return rt ? &rt->ads() : nullptr;
}

// Fills in only what the kind of ad uses: a video gets `skip` but no `install`, a card gets
// `install` but no `skip`. Callers must therefore check the kind before testing those rectangles.
SdkOverlay::Layout SdkOverlay::layout(int w, int h, bool video) {
    Layout l;
    float s = UiLayout::canvasScale(w, h);
    float rw = static_cast<float>(w) / s, rh = static_cast<float>(h) / s;
    l.scale = s;
    if (video) {
        l.card = {0, 0, static_cast<float>(w), static_cast<float>(h)};
        l.close = scaled({rw - 96, rh - 96, 72, 72}, s);
        l.skip = scaled({rw - 250, 40, 210, 76}, s);
    } else {
        // On a 1280 x 720 root the card is {200, 110, 880, 500}, and its close button runs from
        // (1030, 560) to (1102, 632), hanging 22 units over the top right corner.
        Rect card{(rw - 880) * 0.5f, (rh - 500) * 0.5f, 880, 500};
        l.card = scaled(card, s);
        l.close = scaled({card.x + card.w - 50, card.y + card.h - 50, 72, 72}, s);
        l.install = scaled({card.x + card.w - 330, card.y + 50, 270, 84}, s);
    }
    return l;
}

// Painted back to front: banners, full-screen ad, share sheet, toast.
void SdkOverlay::draw(UiPainter& p, int w, int h, double /*now*/) {
    const float s = UiLayout::canvasScale(w, h);
    const float rw = static_cast<float>(w) / s, rh = static_cast<float>(h) / s;
    if (sdk::SimulatedAdNetwork* net = network()) {
        // A local copy, and `f` below refers into it, so it has to live until the ad is drawn.
        sdk::AdOverlay ov = net->overlay();
        for (const auto& b : ov.banners)
            if (b.visible && b.loaded) drawBanner(p, b, scaled(slotRect(b.position, b.size, rw, rh), s), s);
        if (ov.fullScreen) {
            const sdk::FullScreenOverlay& f = *ov.fullScreen;
            // Every format but Interstitial takes the video path; press() makes the same choice.
            bool video = f.format != sdk::AdFormat::Interstitial;
            Layout l = layout(w, h, video);
            if (!video) {
                p.solid({0, 0, static_cast<float>(w), static_cast<float>(h)}, {0, 0, 0, 0.82f});
                p.sprite("panel", l.card, {1, 1, 1, 1}, s);
                Rect art{l.card.x + 40 * s, l.card.y + 40 * s, 330 * s, l.card.h - 80 * s};
                p.sprite("rounded", art, {0.16f, 0.42f, 0.95f, 1}, s);
                p.sprite("logo", {art.x + 45 * s, art.y + (art.h - 240 * s) * 0.5f, 240 * s, 240 * s}, {1, 1, 1, 1}, s);
                float tx = art.x + art.w + 40 * s, tw = l.card.x + l.card.w - tx - 40 * s;
                p.text("Sponsored",
                       {tx, l.card.y + l.card.h - 90 * s, tw, 40 * s}, 24 * s, {0.45f, 0.48f, 0.55f, 1}, TextAlign::Left, false);
                p.text(f.creative.title, {tx, l.card.y + l.card.h - 170 * s, tw, 70 * s}, 46 * s, {0.1f, 0.12f, 0.2f, 1}, TextAlign::Left, true);
                p.text(f.creative.body, {tx, l.card.y + 150 * s, tw, 150 * s}, 28 * s,
                       {0.25f, 0.28f, 0.35f, 1}, TextAlign::Left, false);
                p.sprite("button_green", l.install, {1, 1, 1, 1}, s);
                p.text("INSTALL", l.install, 34 * s, {1, 1, 1, 1}, TextAlign::Center, true);
                p.sprite("button_round_grey", l.close, {1, 1, 1, 1}, s);
                p.sprite("icon_close", {l.close.x + l.close.w * 0.22f, l.close.y + l.close.h * 0.22f, l.close.w * 0.56f, l.close.h * 0.56f},
                         {1, 1, 1, 1}, s);
            } else {
                // The network reports only the time left, so the longest value seen stands for the
                // whole length. The key keeps two formats with the same id apart: id 3 gives 7 for
                // a VideoAd and 6 for other video formats.
                double& length = m_videoLength[f.adId * 2 + (f.format == sdk::AdFormat::VideoAd ? 1 : 0)];
                length = std::max(length, f.secondsLeft);
                p.sprite("", l.card, {0.05f, 0.06f, 0.1f, 1}, s);
                p.sprite("gradient_bottom", l.card, {0.1f, 0.2f, 0.45f, 0.9f}, s);
                float big = 260 * s;
                Rect play{(static_cast<float>(w) - big) * 0.5f, (static_cast<float>(h) - big) * 0.5f + 40 * s, big, big};
                p.sprite("logo", play, {1, 1, 1, 1}, s);
                p.text(f.rewarded || f.format == sdk::AdFormat::RewardedVideo ? "Rewarded video" : "Video",
                       {0, play.y - 90 * s, static_cast<float>(w), 60 * s}, 40 * s, {1, 1, 1, 1}, TextAlign::Center, true);
                // With 12 of 30 seconds left the bar is 0.6 full. A length of zero shows a full
                // bar rather than dividing by zero.
                float done = length > 0 ? static_cast<float>(1.0 - f.secondsLeft / length) : 1.0f;
                Rect bar{60 * s, 150 * s, static_cast<float>(w) - 120 * s, 20 * s};
                p.sprite("fuel_bar_bg", bar, {1, 1, 1, 1}, s);
                p.sprite("fuel_bar", {bar.x + 3 * s, bar.y + 3 * s, bar.w - 6 * s, bar.h - 6 * s}, {1.0f, 0.79f, 0.16f, 1}, s,
                         std::clamp(done, 0.0f, 1.0f));
                // Skip shows until the video has finished and close only afterwards, the same
                // conditions under which press() acts on them.
                if (!f.finished) {
                    Rect ring{60 * s, static_cast<float>(h) - 120 * s, 72 * s, 72 * s};
                    p.sprite("ring", ring, {1, 1, 1, 0.9f}, s);
                    // Rounded up, so 4.2 seconds left reads 5 and 0 appears only when no time
                    // remains.
                    p.text(std::to_string(static_cast<int>(std::ceil(f.secondsLeft))), ring, 34 * s, {1, 1, 1, 1}, TextAlign::Center, true);
                    p.sprite("panel_dark", l.skip, {1, 1, 1, 1}, s);
                    p.text("SKIP >", l.skip, 32 * s, {1, 1, 1, 1}, TextAlign::Center, true);
                } else {
                    if (f.rewarded) {
                        Rect coin{static_cast<float>(w) * 0.5f - 230 * s, 60 * s, 60 * s, 60 * s};
                        p.sprite("icon_coin", coin, {1, 1, 1, 1}, s);
                        p.text("Reward earned!", {coin.x + 70 * s, coin.y, 400 * s, 60 * s}, 40 * s, {1.0f, 0.85f, 0.3f, 1}, TextAlign::Left, true);
                    }
                    p.sprite("button_round_grey", l.close, {1, 1, 1, 1}, s);
                    p.sprite("icon_close", {l.close.x + l.close.w * 0.22f, l.close.y + l.close.h * 0.22f, l.close.w * 0.56f, l.close.h * 0.56f},
                             {1, 1, 1, 1}, s);
                }
            }
        }
    }
    // The bridge's clock, not the time passed in, because the toast's age is counted from its
    // shownAt on this clock.
    const double now = sdk::AndroidBridge::now();
    if (const sdk::ShareRecord* share = sdk::AndroidBridge::visibleShare(now)) {
        Rect sheet = shareSheet(rw, s);
        p.sprite("panel", sheet, {1, 1, 1, 1}, s);
        p.text("Share", {sheet.x + 30 * s, sheet.y + sheet.h - 70 * s, 300 * s, 50 * s}, 34 * s, {0.1f, 0.12f, 0.2f, 1}, TextAlign::Left, true);
        p.text(share->subject, {sheet.x + 30 * s, sheet.y + sheet.h - 115 * s, sheet.w - 60 * s, 40 * s}, 26 * s, {0.2f, 0.22f, 0.3f, 1},
               TextAlign::Left, true);
        p.text(share->text, {sheet.x + 30 * s, sheet.y + sheet.h - 160 * s, sheet.w - 60 * s, 40 * s}, 20 * s, {0.4f, 0.43f, 0.5f, 1},
               TextAlign::Left, false);
        const char* icons[4] = {"icon_share", "icon_check", "icon_more", "icon_plus"};
        const char* colours[4] = {"button_round_blue", "button_round_green", "button_round_orange", "button_round_purple"};
        // The four buttons are only a picture: press() has no action for them. They end 406 units
        // into the sheet, clear of the text that starts at 430.
        for (int i = 0; i < 4; ++i) {
            Rect b{sheet.x + 30 * s + static_cast<float>(i) * 100 * s, sheet.y + 24 * s, 76 * s, 76 * s};
            p.sprite(colours[i], b, {1, 1, 1, 1}, s);
            p.sprite(icons[i], {b.x + b.w * 0.22f, b.y + b.h * 0.22f, b.w * 0.56f, b.h * 0.56f}, {1, 1, 1, 1}, s);
        }
        p.text("Link copied to the clipboard", {sheet.x + 430 * s, sheet.y + 40 * s, 270 * s, 44 * s}, 20 * s, {0.35f, 0.6f, 0.35f, 1},
               TextAlign::Right, true);
    }
    if (const sdk::Toast* toast = sdk::AndroidBridge::visibleToast(now)) {
        double age = now - toast->shownAt;
        // Fades out over the last 0.4 seconds: with 0.1 left, alpha is 0.25. The next line fades
        // in from 0.3, reaching full strength after 0.042 seconds, and the lower of the two
        // counts.
        float a = static_cast<float>(std::clamp((sdk::AndroidBridge::kToastSeconds - age) / 0.4, 0.0, 1.0));
        a = std::min(a, static_cast<float>(std::clamp(age / 0.06 + 0.3, 0.0, 1.0)));
        // Clear of the buttons on the screen now: the game's layout, as the renderer lays it out.
        UiLayout ui;
        ui.build(m_engine, w, h);
        // visibleToast() reads the clock again and may find the toast just expired; the pill then
        // stays empty.
        Rect pill{};
        if (auto place = visibleToast(m_engine, ui, w, h)) pill = place->rect;
        p.sprite("panel_dark", pill, {1, 1, 1, a}, s * 0.6f);
        p.text(toast->text, {pill.x + 20 * s, pill.y, pill.w - 40 * s, pill.h}, 28 * s, {1, 1, 1, a}, TextAlign::Center, false);
    }
}

// True means the overlay took the press. The ad is asked first, then the banners, then the share
// sheet.
bool SdkOverlay::press(Vec2 px, int w, int h) {
    const float s = UiLayout::canvasScale(w, h);
    const float rw = static_cast<float>(w) / s, rh = static_cast<float>(h) / s;
    if (sdk::SimulatedAdNetwork* net = network()) {
        sdk::AdOverlay ov = net->overlay();
        if (ov.fullScreen) {
            bool video = ov.fullScreen->format != sdk::AdFormat::Interstitial;
            Layout l = layout(w, h, video);
            // An unfinished video ignores its close area, where no button is drawn yet; only skip
            // works until it ends.
            if (l.close.contains(px) && (!video || ov.fullScreen->finished)) net->close();
            else if (video && !ov.fullScreen->finished && l.skip.contains(px)) net->skip();
            else if (!video && l.install.contains(px)) net->clickThrough();
            return true; // a full-screen ad takes every press
        }
        // Walks backwards because draw() paints the banners in forward order: where two overlap,
        // the one on top gets the click.
        for (auto it = ov.banners.rbegin(); it != ov.banners.rend(); ++it)
            if (it->visible && it->loaded && scaled(slotRect(it->position, it->size, rw, rh), s).contains(px)) {
                net->clickBanner(it->id);
                return true;
            }
    }
    // Any ad hit has already returned, so what is left to catch here is the share sheet, which
    // swallows the press without acting on it.
    return covers(px, w, h);
}

// Answers whether a point lies on the overlay without triggering anything. The toast is left out,
// so presses go through it.
bool SdkOverlay::covers(Vec2 px, int w, int h) const {
    const float s = UiLayout::canvasScale(w, h);
    const float rw = static_cast<float>(w) / s, rh = static_cast<float>(h) / s;
    if (sdk::SimulatedAdNetwork* net = network()) {
        sdk::AdOverlay ov = net->overlay();
        if (ov.fullScreen) return true;
        for (const auto& b : ov.banners)
            if (b.visible && b.loaded && scaled(slotRect(b.position, b.size, rw, rh), s).contains(px)) return true;
    }
    if (sdk::AndroidBridge::visibleShare(sdk::AndroidBridge::now()) && shareSheet(rw, s).contains(px)) return true;
    return false;
}

// Only a full-screen ad counts; banners, the share sheet and a toast leave this false.
bool SdkOverlay::modal() const {
    sdk::SimulatedAdNetwork* net = network();
    return net && net->overlay().fullScreen.has_value();
}

bool SdkOverlay::key(const std::string& name) {
    sdk::SimulatedAdNetwork* net = network();
    if (!net || name != "escape") return false;
    auto full = net->overlay().fullScreen;
    if (!full) return false;
    // An unfinished video stays open, yet the key is still reported as handled.
    if (full->format == sdk::AdFormat::Interstitial || full->finished) net->close();
    return true;
}

// Calling it again returns the same overlay and hands it to the stack once more.
std::shared_ptr<SdkOverlay> SdkOverlay::install(Engine& engine) {
    auto& slot = engine.context<Installed>().overlay;
    if (!slot) slot = std::make_shared<SdkOverlay>(engine);
    UiOverlayStack::of(engine).add(slot);
    return slot;
}

// Does nothing to the stack when no overlay is installed. The removal must come before the reset,
// since it finds the overlay by the pointer the slot still holds.
void SdkOverlay::uninstall(Engine& engine) {
    auto& slot = engine.context<Installed>().overlay;
    if (slot) UiOverlayStack::of(engine).remove(slot.get());
    slot.reset();
}

} // namespace kb
