#pragma once
// A behaviour attached to a GameObject. The engine calls the hooks:
//  awake()            once, right after the component and its whole scene (or copy) exist and are wired;
//  start()            once, in the start phase of the first frame in which it is active and enabled;
//  update()           every frame while active and enabled, in creation order, after physics;
//  onTriggerEnter()   once per new pair, when this object's collider enters a trigger (or a trigger
//                     on this object is entered), after the physics step;
//  onCollisionEnter() once per new touching pair with a solid collider, after the physics step;
//  onDestroy()        when the object is removed at the end of a frame or its scene is unloaded.
// Hooks may create, destroy and load freely: destruction and scene changes are requests, carried out
// at the end of the frame.
#include "Object.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kb {

class GameObject;
class Transform;
struct ClassInfo;
class Engine;

class Component : public Object {
public:
    ~Component() override;

    GameObject& gameObject() const { return *m_owner; }
    // The engine this component lives in (inside a component, this is what engine() means).
    Engine& engine() const { return *m_engine; }
    Transform& transform() const;
    bool enabled() const { return m_enabled; }
    void setEnabled(bool e);
    bool isActiveAndEnabled() const;
    const ClassInfo& classInfo() const { return *m_class; }
    bool started() const { return m_started; }

    // Timed call of a method registered for this class, `seconds` of game time from now.
    void invoke(std::string_view method, float seconds);
    // Calls a registered method by name; false (and an error line) when there is none.
    bool call(std::string_view method, std::string_view arg = {});

    virtual void awake() {}
    virtual void start() {}
    // The default does nothing and tells the engine so, which then stops calling it for this component.
    virtual void update() { m_noUpdate = true; }
    virtual void onDestroy() {}
    virtual void onTriggerEnter(GameObject& other) {}
    virtual void onCollisionEnter(GameObject& other) {}

private:
    friend class GameObject;
    friend class Engine;
    GameObject* m_owner = nullptr;
    const ClassInfo* m_class = nullptr;
    Engine* m_engine = nullptr;
    bool m_enabled = true;
    bool m_started = false;
    bool m_awoken = false;
    bool m_destroyed = false;
    bool m_noUpdate = false;
    int64_t m_slot = -1; // position in the engine's update list
    int64_t m_unstartedSlot = -1; // position in the engine's list of components waiting to start
};

} // namespace kb
