/*
 * Free functions that forward to the engine current on the calling thread. Engine::step() makes
 * its engine current, so calls from game hooks during a frame reach the engine being stepped.
 */
#pragma once
// What game code calls: the current engine's scenes, objects, time and store,
// without passing the engine around.
#include "Engine.h"
#include "Log.h"

#include "../prefs/PrefStore.h"

namespace kb {

inline Engine& engine() {
    Engine* e = Engine::current();
    KB_ASSERT(e != nullptr, "no engine is running");
    return *e;
}
inline PrefStore& prefs() { return engine().prefs(); }

// Reads and parses the file now but swaps scenes at the end of the frame; a later call in the same
// frame replaces this request.
inline void loadScene(const std::string& name) { engine().loadScene(name); }
// Requests queue up, and at most one is carried out per frame, starting with the frame after the
// call.
inline void loadSceneAsync(const std::string& name) { engine().loadSceneAsync(name); }
inline const std::string& activeSceneName() { return engine().activeSceneName(); }
inline bool sceneChangePending() { return engine().sceneChangePending(); }
inline float timeScale() { return engine().timeScale(); }
inline void setTimeScale(float s) { engine().setTimeScale(s); }
inline float deltaTime() { return engine().deltaTime(); }
inline void quitApplication() { engine().quit(); }

inline GameObject* instantiate(const GameObject& original, Vec3 position, Quat rotation) {
    return engine().instantiate(original, position, rotation);
}
inline GameObject* instantiate(const GameObject& original) { return engine().instantiate(original); }
// Null or an object already marked is ignored.
inline void destroy(GameObject* obj) { engine().destroy(obj); }
inline void dontDestroyOnLoad(GameObject* obj) { engine().dontDestroyOnLoad(obj); }
inline GameObject* findWithTag(std::string_view tag) { return engine().findWithTag(tag); }
template <class T> T* findObjectOfType() { return engine().findObjectOfType<T>(); }

} // namespace kb
