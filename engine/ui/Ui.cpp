#include "Button.h"
#include "Canvas.h"
#include "EventSystem.h"
#include "Image.h"
#include "RectTransform.h"
#include "Text.h"
#include "Toggle.h"

#include "engine/core/Engine.h"

#include <algorithm>
#include <functional>

namespace kb {

Rect RectTransform::resolve(const Rect& p) const {
    float ax0 = p.x + p.w * anchorMin.x, ay0 = p.y + p.h * anchorMin.y;
    float ax1 = p.x + p.w * anchorMax.x, ay1 = p.y + p.h * anchorMax.y;
    float w = (ax1 - ax0) + size.x, h = (ay1 - ay0) + size.y;
    float cx = (ax0 + ax1) * 0.5f + offset.x, cy = (ay0 + ay1) * 0.5f + offset.y;
    if (anchorMin == anchorMax) {
        w = size.x;
        h = size.y;
        return {ax0 + offset.x - w * pivot.x, ay0 + offset.y - h * pivot.y, w, h};
    }
    return {cx - w * 0.5f, cy - h * 0.5f, w, h};
}

void RectTransform::describe(ClassBuilder<RectTransform>& c) {
    c.field("anchorMin", &RectTransform::anchorMin)
        .field("anchorMax", &RectTransform::anchorMax)
        .field("pivot", &RectTransform::pivot)
        .field("offset", &RectTransform::offset)
        .field("size", &RectTransform::size);
}

void Canvas::describe(ClassBuilder<Canvas>& c) {
    c.field("referenceWidth", &Canvas::referenceWidth)
        .field("referenceHeight", &Canvas::referenceHeight)
        .field("sortOrder", &Canvas::sortOrder);
}

struct ImageFields {
    static void add(ClassBuilder<Image>& c) { c.field("fillAmount", &Image::m_fillAmount); }
};
void Image::describe(ClassBuilder<Image>& c) {
    c.field("sprite", &Image::sprite).field("color", &Image::color).field("filled", &Image::filled)
        .field("raycastTarget", &Image::raycastTarget).field("rotation", &Image::rotation);
    ImageFields::add(c);
}

void Text::describe(ClassBuilder<Text>& c) {
    c.field("text", &Text::text).field("fontSize", &Text::fontSize).field("color", &Text::color)
        .field("align", &Text::align).field("bold", &Text::bold);
}

void Button::describe(ClassBuilder<Button>& c) {
    c.field("interactable", &Button::interactable).field("onClick", &Button::onClick)
        .field("normalColor", &Button::normalColor).field("disabledColor", &Button::disabledColor)
        .field("hotkey", &Button::hotkey);
}

struct ToggleFields {
    static void add(ClassBuilder<Toggle>& c) { c.field("isOn", &Toggle::m_isOn); }
};
void Toggle::describe(ClassBuilder<Toggle>& c) {
    c.field("interactable", &Toggle::interactable).field("onValueChanged", &Toggle::onValueChanged)
        .field("graphic", &Toggle::graphic);
    ToggleFields::add(c);
}

void Toggle::awake() {
    if (graphic) graphic->setActive(m_isOn);
}

void Toggle::setIsOn(bool on) {
    if (on == m_isOn) return;
    m_isOn = on;
    if (graphic) graphic->setActive(on);
    invokeAll(onValueChanged);
}

namespace {
struct Selection {
    Ref<GameObject> object;
};

bool takesPointer(const GameObject& obj) {
    if (auto* img = obj.get<Image>(); img && img->enabled() && img->raycastTarget) return true;
    if (auto* b = obj.get<Button>(); b && b->enabled()) return true;
    if (auto* t = obj.get<Toggle>(); t && t->enabled()) return true;
    return false;
}

// The UI in the order it is drawn, bottom first, as the renderer lays it out: every active canvas
// that is not inside another, by sortOrder (then scene order); inside one, parents before children
// and later siblings on top. `modalFrom` is the position of the topmost element that takes the
// pointer over its whole canvas (a dialog's dim, a loading screen): a modal panel. Nothing drawn
// below it can be reached by a press, so it takes no keys either.
struct DrawOrder {
    std::vector<GameObject*> objects;
    size_t modalFrom = 0;

    explicit DrawOrder(const Engine& e) {
        struct Root {
            GameObject* object;
            const Canvas* canvas;
        };
        std::vector<Root> canvases;
        std::function<void(GameObject&)> findCanvases = [&](GameObject& g) {
            if (!g.activeSelf() || g.destroyPending()) return;
            if (auto* c = g.get<Canvas>(); c && c->enabled()) {
                canvases.push_back({&g, c});
                return;
            }
            for (size_t i = 0; i < g.childCount(); ++i) findCanvases(*g.child(i));
        };
        for (auto& root : e.roots()) findCanvases(*root);
        std::stable_sort(canvases.begin(), canvases.end(),
                         [](const Root& a, const Root& b) { return a.canvas->sortOrder < b.canvas->sortOrder; });
        for (const Root& c : canvases) {
            const Rect full{0, 0, c.canvas->referenceWidth, c.canvas->referenceHeight};
            objects.push_back(c.object);
            for (size_t i = 0; i < c.object->childCount(); ++i) walk(*c.object->child(i), full, full);
        }
    }

    // Keys reach `obj` when it is drawn on the topmost modal panel or above it, or is not drawn at
    // all (no canvas holds it): then nothing can lie over it.
    bool reachable(const GameObject& obj) const {
        auto it = std::find(objects.begin(), objects.end(), &obj);
        return it == objects.end() || static_cast<size_t>(it - objects.begin()) >= modalFrom;
    }

  private:
    void walk(GameObject& g, const Rect& parent, const Rect& full) {
        if (!g.activeSelf() || g.destroyPending()) return;
        Rect r = parent;
        if (auto* rt = g.get<RectTransform>()) r = rt->resolve(parent);
        if (takesPointer(g) && covers(r, full)) modalFrom = objects.size();
        objects.push_back(&g);
        for (size_t i = 0; i < g.childCount(); ++i) walk(*g.child(i), r, full);
    }
    static bool covers(const Rect& r, const Rect& full) {
        constexpr float kSlack = 0.5f; // reference units
        return r.x <= full.x + kSlack && r.y <= full.y + kSlack && r.x + r.w >= full.x + full.w - kSlack &&
               r.y + r.h >= full.y + full.h - kSlack;
    }
};

bool pressableByKey(const Button* b, const std::string& key) {
    return b && b->enabled() && b->interactable && b->hotkey == key && b->gameObject().activeInHierarchy() &&
           !b->gameObject().destroyPending();
}
} // namespace

GameObject* EventSystem::currentSelected(Engine& engine) { return engine.context<Selection>().object.get(); }
void EventSystem::setSelected(Engine& engine, GameObject* obj) { engine.context<Selection>().object = obj; }

bool EventSystem::click(GameObject& obj) {
    if (!obj.activeInHierarchy() || obj.destroyPending()) return false;
    // Once a scene change has been asked for, the scene being left takes no more presses: a second
    // press could ask for another change on top of the first (two next-level presses, one level
    // skipped). What survives scene loads is not being left.
    if (obj.engine().sceneChangePending() && !obj.persistent()) return false;
    if (auto* b = obj.get<Button>(); b && b->enabled()) {
        if (!b->interactable) return false;
        setSelected(obj.engine(), &obj);
        invokeAll(b->onClick);
        return true;
    }
    if (auto* t = obj.get<Toggle>(); t && t->enabled()) {
        if (!t->interactable) return false;
        setSelected(obj.engine(), &obj);
        t->setIsOn(!t->isOn());
        return true;
    }
    return false;
}

bool EventSystem::pressKey(Engine& engine, const std::string& key) {
    const DrawOrder order(engine);
    if (key == "return" || key == "enter" || key == "keypad enter") {
        if (GameObject* sel = currentSelected(engine); sel && order.reachable(*sel) && click(*sel)) return true;
    }
    // The topmost button with this key on the topmost panel; buttons that are not drawn come last.
    for (size_t i = order.objects.size(); i-- > order.modalFrom;) {
        GameObject& g = *order.objects[i];
        if (pressableByKey(g.get<Button>(), key)) return click(g);
    }
    Button* found = nullptr;
    engine.forEachLiveComponent([&](Component& c) {
        auto* b = dynamic_cast<Button*>(&c);
        if (pressableByKey(b, key) && std::find(order.objects.begin(), order.objects.end(), &b->gameObject()) ==
                                          order.objects.end())
            found = b;
        return found == nullptr;
    });
    return found && click(found->gameObject());
}

Button* findButtonBoundTo(Engine& engine, std::string_view method, std::string_view objectName) {
    Button* found = nullptr;
    engine.forEachLiveComponent([&](Component& c) {
        auto* b = dynamic_cast<Button*>(&c);
        if (!b || !b->enabled() || !b->interactable) return true;
        if (!objectName.empty() && b->gameObject().name() != objectName) return true;
        for (auto& call : b->onClick)
            if (call.method == method) {
                found = b;
                return false;
            }
        return true;
    });
    return found;
}

void registerUiTypes() {
    registerClass<RectTransform>("RectTransform");
    registerClass<Canvas>("Canvas");
    registerClass<Image>("Image");
    registerClass<Text>("Text");
    registerClass<Button>("Button");
    registerClass<Toggle>("Toggle");
}

} // namespace kb
