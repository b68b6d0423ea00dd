#pragma once
// Where every UI element of the active canvases is this frame, in draw order, and which
// Button or Toggle a pointer at a given pixel would press. The renderer draws from it and the
// platform's pointer handling reads the same layout, so what is pressed is what is seen.
//
// Canvases: every active, enabled Canvas that is not inside another canvas, ordered by sortOrder
// (then scene order). Each is scaled from its reference size to the window by the smaller of the
// two ratios; its root rect grows on the longer side, so anchored elements stay on screen.
// Inside a canvas: parents before children, siblings in order, later on top. An object without a
// RectTransform fills its parent.
#include "engine/ui/RectTransform.h"

#include <vector>

namespace kb {

class Engine;

struct UiElement {
    GameObject* object = nullptr;
    Rect rect;          // pixels, origin bottom-left of the window
    float scale = 1;    // pixels per reference unit of its canvas
    int canvas = 0;     // index into canvases()
    int depth = 0;      // 0 for the canvas object itself
};

// The pointer's effect on an engine's UI, kept between frames by the platform and read by the
// renderer for the hover and pressed looks.
struct UiPointerState {
    Ref<GameObject> hovered;
    Ref<GameObject> pressed;
    // The keyboard or a gamepad moved the selection last: the selected element shows a ring.
    bool keyboardFocus = false;
};
UiPointerState& uiPointer(Engine& engine);

class UiLayout {
public:
    // `pressed` (if any) is drawn slightly shrunk, with its children.
    void build(const Engine& engine, int widthPx, int heightPx, const GameObject* pressed = nullptr);
    const std::vector<UiElement>& elements() const { return m_elements; }
    int width() const { return m_width; }
    int height() const { return m_height; }

    // The Button or Toggle object a press at `pixel` (origin bottom-left) reaches: the topmost
    // element there that takes pointer events (an enabled Image with raycastTarget, or a Button or
    // Toggle), then up its parents to the first enabled Button or Toggle. Null when that one is
    // not interactable or there is none (the press is swallowed by what lies on top).
    GameObject* pressTarget(Vec2 pixel) const;
    // True when some element takes pointer events at `pixel` (the UI is in front of the world).
    bool blocksPointer(Vec2 pixel) const;
    // The element of `obj`, if it is laid out this frame.
    const UiElement* find(const GameObject* obj) const;
    // The topmost element at `pixel` that takes pointer events, if any.
    const UiElement* topAt(Vec2 pixel) const { return hit(pixel); }

    // The buttons and toggles a player sees: laid out, enabled, their own image drawn (pressable
    // or not). Anything laid over the screen (a banner, a toast) should keep clear of them.
    std::vector<const UiElement*> visibleButtons() const;
    // True when nothing that takes the pointer lies over the middle of `e` but `e` and what is on it
    // (a button under a dialog's dim is drawn, yet out of reach).
    bool reachable(const UiElement& e) const;

    // Pixels per reference unit for a window of w x h and a canvas of refW x refH.
    static float canvasScale(int w, int h, float refW = 1280, float refH = 720);

    // The narrowest shape the game is drawn in, width over height. The screens are laid out for
    // 16:9 and stay whole down to 4:3, their canvases grown upward; a narrower (tall) window shows
    // the game in a centred band of this shape, with dark bars above and below. (A player in a
    // tall window wants to play, not to be told to turn a monitor.)
    static constexpr float kNarrowestAspect = 4.0f / 3.0f;
    // Where the game is drawn in a window of w x h pixels, origin bottom-left: the whole window,
    // or the centred band for a window narrower than kNarrowestAspect. Everything the game lays
    // out, draws and is pressed at lives in this rect's own pixels.
    struct Viewport {
        int x = 0, y = 0, width = 0, height = 0;
        bool operator==(const Viewport&) const = default;
    };
    static Viewport gameViewport(int w, int h);

private:
    // A pressed element shrinks about its centre, with everything on it.
    struct Sink {
        float cx = 0, cy = 0, k = 1;
        Rect apply(const Rect& r) const { return {cx + (r.x - cx) * k, cy + (r.y - cy) * k, r.w * k, r.h * k}; }
    };
    void walk(GameObject& obj, const Rect& parentRef, float scale, int canvas, int depth, const GameObject* pressed, Sink sink);
    const UiElement* hit(Vec2 pixel) const;
    std::vector<UiElement> m_elements;
    int m_width = 0, m_height = 0;
};

// True when the object's Button or Toggle (enabled) takes presses now.
bool isPressable(const GameObject& obj);

} // namespace kb
