/*
 * Keeps the object tree: world poses, active state, ownership and the components hung on each
 * object. World values are not stored; each query walks up the parent links and combines local
 * values, so moving a parent moves its subtree with no update pass. Each object is owned by one
 * list, its parent's children or the engine's roots, and m_parent must agree with that list.
 * Changes that may let a component start are reported through Engine::activityChanged().
 */
#include "GameObject.h"

#include "Engine.h"
#include "Log.h"

namespace kb {

// ---- Transform ----

Vec3 Transform::position() const {
    GameObject* p = m_owner.parent();
    if (!p) return m_localPosition;
    const Transform& pt = p->transform();
    // Scale, then rotate, then translate; setPosition() undoes these steps in reverse order.
    return pt.position() + pt.rotation().rotate(m_localPosition.scaled(pt.lossyScale()));
}

Quat Transform::rotation() const {
    GameObject* p = m_owner.parent();
    return p ? (p->transform().rotation() * m_localRotation).normalized() : m_localRotation;
}

Vec3 Transform::lossyScale() const {
    GameObject* p = m_owner.parent();
    return p ? p->transform().lossyScale().scaled(m_localScale) : m_localScale;
}

void Transform::setPosition(Vec3 world) {
    GameObject* p = m_owner.parent();
    if (!p) {
        m_localPosition = world;
        return;
    }
    const Transform& pt = p->transform();
    Vec3 local = pt.rotation().inverse().rotate(world - pt.position());
    Vec3 s = pt.lossyScale();
    // With an unrotated parent at x = 10 and scale 2, world x = 14 gives local (14 - 10) / 2 = 2.
    // An axis with zero scale gets 0, which avoids a division by zero; the object then stays at
    // the parent's position on that axis.
    m_localPosition = {s.x != 0 ? local.x / s.x : 0, s.y != 0 ? local.y / s.y : 0, s.z != 0 ? local.z / s.z : 0};
}

void Transform::setRotation(Quat world) {
    GameObject* p = m_owner.parent();
    m_localRotation = p ? (p->transform().rotation().inverse() * world).normalized() : world.normalized();
}

// Multiplying on the right turns the object about its own axes. Normalizing keeps rounding errors
// from building up over repeated calls.
void Transform::rotate(Vec3 eulerDegrees) { m_localRotation = (m_localRotation * Quat::euler(eulerDegrees)).normalized(); }

Vec3 Transform::transformPoint(Vec3 local) const { return position() + rotation().rotate(local.scaled(lossyScale())); }

// ---- GameObject ----

GameObject::GameObject(Engine& engine, std::string name)
    : m_engine(engine), m_name(std::move(name)), m_transform(*this) {}

GameObject::~GameObject() {
    // Components first: their destructors may still look at the object.
    while (!m_components.empty()) m_components.pop_back();
    m_children.clear();
}

bool GameObject::activeInHierarchy() const {
    for (const GameObject* o = this; o; o = o->m_parent)
        if (!o->m_active) return false;
    return true;
}

GameObject* GameObject::findChild(std::string_view name) const {
    for (auto& c : m_children)
        if (c->m_name == name) return c.get();
    return nullptr;
}

// Only the flag on the topmost ancestor counts; one set on a child has no effect while it has a
// parent.
bool GameObject::persistent() const {
    const GameObject* o = this;
    while (o->m_parent) o = o->m_parent;
    return o->m_persistent;
}

std::string GameObject::path() const { return m_parent ? m_parent->path() + "/" + m_name : m_name; }

Component* GameObject::getByClassName(std::string_view className) const {
    // Exact name match: asking for a base class does not find a derived component.
    for (auto& c : m_components)
        if (c->classInfo().name == className) return c.get();
    return nullptr;
}

Component* GameObject::addByClass(const ClassInfo& info) {
    std::unique_ptr<Component> c = info.create();
    Component* raw = c.get();
    // These links must be set before registration and awake(), which may use the owner, class or
    // engine.
    raw->m_owner = this;
    raw->m_class = &info;
    raw->m_engine = &m_engine;
    m_components.push_back(std::move(c));
    m_engine.registerComponent(*raw);
    // While the object is being built, awake() is left to Engine::wake().
    if (!m_building) {
        // Set before the call, so the component already counts as woken if awake() leads back
        // here.
        raw->m_awoken = true;
        raw->awake();
    }
    return raw;
}

void GameObject::setActive(bool a) {
    if (a != m_active) m_engine.activityChanged();
    m_active = a;
}

// Local position, rotation and scale stay as they are, so the world pose changes with the new
// parent. A null parent makes the object a root.
void GameObject::setParent(GameObject* newParent) {
    if (newParent == m_parent) return;
    m_engine.activityChanged();
    for (GameObject* p = newParent; p; p = p->m_parent)
        if (p == this) {
            logError("setParent: an object cannot become a child of its own descendant");
            return;
        }
    std::unique_ptr<GameObject> self;
    auto take = [&](std::vector<std::unique_ptr<GameObject>>& list) {
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->get() == this) {
                // Ownership moves out before the erase; erasing first would delete this object.
                self = std::move(*it);
                list.erase(it);
                return;
            }
    };
    if (m_parent) take(m_parent->m_children);
    else take(const_cast<std::vector<std::unique_ptr<GameObject>>&>(m_engine.roots()));
    KB_ASSERT(self != nullptr, "object is not in the hierarchy it claims");
    m_parent = newParent;
    if (newParent) newParent->m_children.push_back(std::move(self));
    else const_cast<std::vector<std::unique_ptr<GameObject>>&>(m_engine.roots()).push_back(std::move(self));
}

// ---- Component ----

Component::~Component() {
    // The engine is null for a component that was never attached through addByClass().
    if (m_engine) m_engine->unregisterComponent(*this);
}

Transform& Component::transform() const { return m_owner->transform(); }

void Component::setEnabled(bool e) {
    if (e != m_enabled && m_engine) m_engine->activityChanged();
    m_enabled = e;
}

bool Component::isActiveAndEnabled() const { return m_enabled && m_owner->activeInHierarchy(); }

void Component::invoke(std::string_view method, float seconds) { m_engine->invoke(*this, method, seconds); }

bool Component::call(std::string_view method, std::string_view arg) {
    const MethodInfo* m = m_class->method(method);
    if (!m) {
        logError(std::string("no method ") + m_class->name + "." + std::string(method));
        return false;
    }
    // The result only tells that the method was found, not how it fared.
    m->call(*this, std::string(arg));
    return true;
}

} // namespace kb
