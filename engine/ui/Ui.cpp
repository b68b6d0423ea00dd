#include "Button.h"
#include "Canvas.h"
#include "EventSystem.h"
#include "Image.h"
#include "RectTransform.h"
#include "Text.h"
#include "Toggle.h"

#include "engine/core/Engine.h"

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
        .field("raycastTarget", &Image::raycastTarget);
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
Ref<GameObject>& selection() {
    static Ref<GameObject> s;
    return s;
}
} // namespace

GameObject* EventSystem::currentSelected() { return selection().get(); }
void EventSystem::setSelected(GameObject* obj) { selection() = obj; }

bool EventSystem::click(GameObject& obj) {
    if (!obj.activeInHierarchy() || obj.destroyPending()) return false;
    if (auto* b = obj.get<Button>(); b && b->enabled()) {
        if (!b->interactable) return false;
        setSelected(&obj);
        invokeAll(b->onClick);
        return true;
    }
    if (auto* t = obj.get<Toggle>(); t && t->enabled()) {
        if (!t->interactable) return false;
        setSelected(&obj);
        t->setIsOn(!t->isOn());
        return true;
    }
    return false;
}

bool EventSystem::pressKey(const std::string& key) {
    Engine* e = Engine::current();
    if (!e) return false;
    if (key == "return" || key == "enter" || key == "keypad enter") {
        if (GameObject* sel = currentSelected(); sel && click(*sel)) return true;
    }
    Button* found = nullptr;
    e->forEachLiveComponent([&](Component& c) {
        auto* b = dynamic_cast<Button*>(&c);
        if (b && b->enabled() && b->interactable && b->hotkey == key) found = b;
        return found == nullptr;
    });
    return found && click(found->gameObject());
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
