/*
 * Flattens the engine's object tree into a list of pixel rectangles and answers pointer questions
 * from that list. build() gathers the canvases, sorts them and lets walk() append each object
 * after its parent, so list order is draw order. hit() reads the list backwards, and
 * pressTarget(), blocksPointer() and reachable() all rest on it. The list holds raw object
 * pointers, and the returned UiElement pointers point into it, so neither should be kept past the
 * next build() or the object's destruction.
 */
#include "UiLayout.h"

#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Toggle.h"

#include <algorithm>
#include <cmath>

namespace kb {

UiPointerState& uiPointer(Engine& engine) { return engine.context<UiPointerState>(); }

float UiLayout::canvasScale(int w, int h, float refW, float refH) {
    // Falling back to 1 also protects build(), which divides the window size by this result.
    if (refW <= 0 || refH <= 0 || w <= 0 || h <= 0) return 1;
    return std::min(static_cast<float>(w) / refW, static_cast<float>(h) / refH);
}

UiLayout::Viewport UiLayout::gameViewport(int w, int h) {
    if (w <= 0 || h <= 0) return {0, 0, std::max(w, 0), std::max(h, 0)};
    // The band is for narrower windows only: 600 x 1000 gives a band of 600 / (4/3) = 450 pixels,
    // starting at y = (1000 - 450) / 2 = 275.
    if (static_cast<float>(w) >= kNarrowestAspect * static_cast<float>(h)) return {0, 0, w, h};
    const int band = std::max(1, static_cast<int>(std::lround(static_cast<float>(w) / kNarrowestAspect)));
    return {0, (h - band) / 2, w, band};
}

namespace {

struct CanvasRoot {
    GameObject* object;
    const Canvas* canvas;
    size_t order;
};

// Depth first, in child order. An inactive or dying object hides its whole subtree, while a
// disabled Canvas does not: the search goes on into its children.
void findCanvases(GameObject& obj, std::vector<CanvasRoot>& out, size_t& order) {
    if (!obj.activeSelf() || obj.destroyPending()) return;
    if (auto* c = obj.get<Canvas>(); c && c->enabled()) {
        out.push_back({&obj, c, order++});
        return; // a canvas inside a canvas is part of the outer one
    }
    for (size_t i = 0; i < obj.childCount(); ++i) findCanvases(*obj.child(i), out, order);
}

// Whether a button is interactable is not asked here, so a greyed one still stops the pointer from
// reaching what lies beneath.
bool takesPointer(const GameObject& obj) {
    if (auto* img = obj.get<Image>(); img && img->enabled() && img->raycastTarget) return true;
    if (auto* b = obj.get<Button>(); b && b->enabled()) return true;
    if (auto* t = obj.get<Toggle>(); t && t->enabled()) return true;
    return false;
}

} // namespace

bool isPressable(const GameObject& obj) {
    if (!obj.activeInHierarchy() || obj.destroyPending()) return false;
    // An enabled Button decides alone; a Toggle on the same object counts only when there is no
    // enabled Button.
    if (auto* b = obj.get<Button>(); b && b->enabled()) return b->interactable;
    if (auto* t = obj.get<Toggle>(); t && t->enabled()) return t->interactable;
    return false;
}

void UiLayout::build(const Engine& engine, int w, int h, const GameObject* pressed) {
    m_elements.clear();
    m_width = w;
    m_height = h;
    std::vector<CanvasRoot> canvases;
    size_t order = 0;
    for (auto& root : engine.roots()) findCanvases(*root, canvases, order);
    // The sort must be stable: canvases with equal sortOrder keep the scene order in which they
    // were found.
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](const CanvasRoot& a, const CanvasRoot& b) { return a.canvas->sortOrder < b.canvas->sortOrder; });
    for (size_t ci = 0; ci < canvases.size(); ++ci) {
        const Canvas& c = *canvases[ci].canvas;
        float scale = canvasScale(w, h, c.referenceWidth, c.referenceHeight);
        // The window measured in reference units. A 1920 x 1440 window with a 1280 x 720 reference
        // has scale min(1.5, 2) = 1.5 and a root of 1280 x 960.
        Rect refRoot{0, 0, static_cast<float>(w) / scale, static_cast<float>(h) / scale};
        m_elements.push_back({canvases[ci].object, Rect{0, 0, static_cast<float>(w), static_cast<float>(h)}, scale,
                              static_cast<int>(ci), 0});
        GameObject* obj = canvases[ci].object;
        for (size_t i = 0; i < obj->childCount(); ++i) walk(*obj->child(i), refRoot, scale, static_cast<int>(ci), 1, pressed, {});
    }
}

// Layout stays in reference units all the way down; the shrink and the pixel scale are applied
// only to the stored copy. Skipping an inactive object skips everything below it.
void UiLayout::walk(GameObject& obj, const Rect& parentRef, float scale, int canvas, int depth, const GameObject* pressed, Sink sink) {
    if (!obj.activeSelf() || obj.destroyPending()) return;
    Rect r = parentRef;
    if (auto* rt = obj.get<RectTransform>()) r = rt->resolve(parentRef);
    // For x = 100 and w = 200 the centre is 200, so the shown rect starts at 200 - 100 * 0.95 =
    // 105 and is 190 wide.
    if (&obj == pressed && sink.k == 1) {
        // The pressed look: the button and what is on it sink a little.
        sink = {r.x + r.w * 0.5f, r.y + r.h * 0.5f, 0.95f};
    }
    Rect shown = sink.apply(r);
    m_elements.push_back({&obj, Rect{shown.x * scale, shown.y * scale, shown.w * scale, shown.h * scale}, scale * sink.k, canvas, depth});
    // Children are laid out in the unshrunk rect, then shrunk the same way.
    for (size_t i = 0; i < obj.childCount(); ++i) walk(*obj.child(i), r, scale, canvas, depth + 1, pressed, sink);
}

const UiElement* UiLayout::hit(Vec2 p) const {
    // Later elements are drawn on top, so the first match from the end is the topmost one.
    for (auto it = m_elements.rbegin(); it != m_elements.rend(); ++it)
        if (it->rect.contains(p) && takesPointer(*it->object)) return &*it;
    return nullptr;
}

GameObject* UiLayout::pressTarget(Vec2 p) const {
    const UiElement* e = hit(p);
    if (!e) return nullptr;
    for (GameObject* o = e->object; o; o = o->parent()) {
        bool hasButton = (o->get<Button>() && o->get<Button>()->enabled()) || (o->get<Toggle>() && o->get<Toggle>()->enabled());
        // The nearest enabled control ends the climb even when it is not interactable, so a press
        // never passes through it to a button further up.
        if (hasButton) return isPressable(*o) ? o : nullptr;
        // Tested after the control check, so a Button on the canvas object itself can still be
        // pressed.
        if (o->get<Canvas>()) break;
    }
    return nullptr;
}

bool UiLayout::blocksPointer(Vec2 p) const { return hit(p) != nullptr; }

std::vector<const UiElement*> UiLayout::visibleButtons() const {
    std::vector<const UiElement*> out;
    for (const UiElement& e : m_elements) {
        const GameObject& o = *e.object;
        const bool button = (o.get<Button>() && o.get<Button>()->enabled()) || (o.get<Toggle>() && o.get<Toggle>()->enabled());
        const Image* img = o.get<Image>();
        if (button && img && img->enabled() && e.rect.w > 0 && e.rect.h > 0) out.push_back(&e);
    }
    return out;
}

bool UiLayout::reachable(const UiElement& e) const {
    const UiElement* top = hit({e.rect.x + e.rect.w * 0.5f, e.rect.y + e.rect.h * 0.5f});
    // Climbing from the topmost element lets a label or icon on the button count as the button.
    // With nothing hit, the loop does not run and the answer is false.
    for (const GameObject* o = top ? top->object : nullptr; o; o = o->parent())
        if (o == e.object) return true;
    return false;
}

const UiElement* UiLayout::find(const GameObject* obj) const {
    for (auto& e : m_elements)
        if (e.object == obj) return &e;
    return nullptr;
}

} // namespace kb
