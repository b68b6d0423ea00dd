#pragma once
#include "Component.h"
#include "Math.h"

#include <memory>
#include <string>
#include <vector>

namespace kb {

class GameObject;

// Position, rotation and scale relative to the parent; world values are derived on demand.
class Transform {
public:
    explicit Transform(GameObject& owner) : m_owner(owner) {}

    Vec3 localPosition() const { return m_localPosition; }
    Quat localRotation() const { return m_localRotation; }
    Vec3 localScale() const { return m_localScale; }
    void setLocalPosition(Vec3 p) { m_localPosition = p; }
    void setLocalRotation(Quat q) { m_localRotation = q.normalized(); }
    void setLocalScale(Vec3 s) { m_localScale = s; }

    Vec3 position() const;
    Quat rotation() const;
    Vec3 lossyScale() const;
    void setPosition(Vec3 world);
    void setRotation(Quat world);
    Vec3 eulerAngles() const { return rotation().toEuler(); }

    // Turns by Euler angles (degrees) about the object's own axes.
    void rotate(Vec3 eulerDegrees);
    Vec3 transformPoint(Vec3 local) const;
    Vec3 forward() const { return rotation().rotate({0, 0, 1}); }
    Vec3 right() const { return rotation().rotate({1, 0, 0}); }
    Vec3 up() const { return rotation().rotate({0, 1, 0}); }

    GameObject& gameObject() const { return m_owner; }

private:
    GameObject& m_owner;
    Vec3 m_localPosition{};
    Quat m_localRotation{};
    Vec3 m_localScale{1, 1, 1};
};

class GameObject : public Object {
public:
    GameObject(Engine& engine, std::string name);
    ~GameObject() override;

    const std::string& name() const { return m_name; }
    void setName(std::string n) { m_name = std::move(n); }
    const std::string& tag() const { return m_tag; }
    void setTag(std::string t) { m_tag = std::move(t); }
    bool compareTag(std::string_view t) const { return m_tag == t; }

    bool activeSelf() const { return m_active; }
    bool activeInHierarchy() const;
    void setActive(bool a);

    Transform& transform() { return m_transform; }
    const Transform& transform() const { return m_transform; }

    GameObject* parent() const { return m_parent; }
    size_t childCount() const { return m_children.size(); }
    GameObject* child(size_t i) const { return i < m_children.size() ? m_children[i].get() : nullptr; }
    GameObject* findChild(std::string_view name) const;
    // Moves this object under `newParent` (nullptr: to the scene root), keeping its local transform.
    void setParent(GameObject* newParent);

    template <class T> T* get() const {
        for (auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    // This object and its descendants, depth first, in child order; inactive ones included.
    template <class T> T* getInChildren() const {
        if (auto* t = get<T>()) return t;
        for (auto& ch : m_children)
            if (auto* t = ch->getInChildren<T>()) return t;
        return nullptr;
    }
    template <class T> void collectInChildren(std::vector<T*>& out) const {
        for (auto& c : m_components)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        for (auto& ch : m_children) ch->collectInChildren(out);
    }
    template <class T> std::vector<T*> getAllInChildren() const {
        std::vector<T*> out;
        collectInChildren(out);
        return out;
    }
    Component* getByClassName(std::string_view className) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return m_components; }

    // Adds a component of a registered class. awake() runs now unless the object is being built
    // by a scene load or a copy, which wake their components once everything is wired.
    template <class T> T* add() { return static_cast<T*>(addByClass(classOf<T>())); }
    Component* addByClass(const ClassInfo& info);

    Engine& engine() const { return m_engine; }
    bool destroyPending() const { return m_destroyPending; }
    bool persistent() const;
    // Slash-joined names from the root.
    std::string path() const;

private:
    template <class T> static const ClassInfo& classOf();
    friend class Engine;
    friend class SceneBuilder;
    Engine& m_engine;
    std::string m_name;
    std::string m_tag;
    bool m_active = true;
    bool m_destroyPending = false;
    bool m_persistent = false;
    bool m_building = false;
    Transform m_transform;
    GameObject* m_parent = nullptr;
    std::vector<std::unique_ptr<GameObject>> m_children;
    std::vector<std::unique_ptr<Component>> m_components;
};

} // namespace kb

#include "TypeRegistry.h"

namespace kb {
template <class T> const ClassInfo& GameObject::classOf() { return TypeRegistry::instance().require<T>(); }
} // namespace kb
