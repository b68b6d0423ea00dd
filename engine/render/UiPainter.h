#pragma once
// Drawing on top of the canvases in window pixels (origin bottom-left), for what is not a scene
// object: the on-screen driving controls, ad overlays, toasts. The GL renderer implements it;
// sprite names are those of SpriteArt.h.
#include "engine/core/Assets.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

#include <string>
#include <string_view>

namespace kb {

class UiPainter {
public:
    virtual ~UiPainter() = default;
    // `scale`: window pixels per reference unit (1280 x 720), for sizes of borders and shadows.
    virtual void sprite(std::string_view artName, const Rect& px, Color tint, float scale, float fill = 1,
                        float rotationDegrees = 0) = 0;
    virtual void texture(const Texture& tex, const Rect& px, Color tint) = 0;
    virtual void text(std::string_view utf8, const Rect& px, float sizePx, Color colour, TextAlign align, bool bold) = 0;
    virtual void solid(const Rect& px, Color colour) = 0;
};

// Something drawn over every canvas that may take presses before they reach the canvases.
class UiOverlay {
public:
    virtual ~UiOverlay() = default;
    virtual void draw(UiPainter& painter, int widthPx, int heightPx, double now) = 0;
    // A press at `px`: true when the overlay took it (nothing below sees it).
    virtual bool press(Vec2 px, int widthPx, int heightPx) { return false; }
    // A pointer held at `px` (for hover looks); true when the overlay is under it.
    virtual bool covers(Vec2 px, int widthPx, int heightPx) const { return false; }
    // Covers the whole game (a full-screen ad): keys do not reach the game while it is up.
    virtual bool modal() const { return false; }
    // A key press ("escape", "return" ...); true when the overlay used it.
    virtual bool key(const std::string& name) { return false; }
};

} // namespace kb
