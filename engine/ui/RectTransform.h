#pragma once
// Layout of a UI element inside its parent rect, in the canvas's 1280x720 reference units.
// anchorMin/anchorMax pick a region of the parent (0..1, origin bottom-left); with equal anchors the
// element is `size` big, its `pivot` placed at the anchor plus `offset`. With different anchors it
// stretches over the region, grown by `size`.
#include "engine/core/GameObject.h"

namespace kb {

struct Rect {
    float x = 0, y = 0, w = 0, h = 0; // bottom-left corner and size
    bool contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
};

class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 offset{};
    Vec2 size{100, 100};

    // The element's rect in reference units, given its parent's rect.
    Rect resolve(const Rect& parent) const;
    static void describe(ClassBuilder<RectTransform>& c);
};

} // namespace kb
