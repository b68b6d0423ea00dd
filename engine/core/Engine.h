#pragma once
// The scene engine: one frame in a fixed phase order (see Engine::step and
// docs/ARCHITECTURE.md), scenes loaded by name, finding, copying, removal,
// game time with a global scale, and timed invocation by method name.
#include "Assets.h"
#include "GameObject.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace kb {

class PrefStore;
class BackgroundSave;

// A backend or service that takes part in the frame. Every hook has a no-op default.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    // Phase 1: input, SDK events handed over from other threads, the push inbox.
    virtual void platformEvents() {}
    // Phase 3: physics for `scaledDt` seconds of game time (0 while the time scale is 0).
    virtual void physics(float scaledDt) {}
    // Phase 6.
    virtual void render() {}
    // Called when the old scene's objects are gone, before the new scene's objects are created.
    virtual void sceneUnloaded(const std::string& oldName) {}
    // Called after a scene's objects exist and are wired, before their awake().
    virtual void sceneLoaded(const std::string& name) {}
    // Phase 7, after removals and scene changes.
    virtual void endFrame() {}
};

struct EngineConfig {
    std::string contentDir;       // where scenes/ and the other content live
    bool headless = true;         // headless frames are exactly 1/60 s
    float maxFrameSeconds = 0.1f; // the longest frame step() takes when not headless (a window steps 1/60 s)
};

class Engine {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine running on the calling thread: the one most recently constructed, stepped or made
    // current on it that is still alive (null when none). Game code that has no engine in hand (the
    // free functions of Api.h, the SDK's static calls) reaches its engine this way, as Dear ImGui's
    // calls reach the current context; everything else is handed its engine. Each thread has its
    // own, so engines on different threads never meet; an engine lives and dies on one thread.
    static Engine* current();
    void makeCurrent();

    const EngineConfig& config() const { return m_config; }
    // This engine's asset table: sprites, clips and textures by name, text assets read from its own
    // content folder.
    Assets& assets() { return m_assets; }
    const Assets& assets() const { return m_assets; }

    // Expires when this engine ends: for a backend that may outlive it (a sound device, a window)
    // and must then leave it alone.
    std::weak_ptr<void> lifetime() const { return m_lifetime; }

    // State that belongs to this engine and is declared by a module above the core: the input
    // state, the UI pointer, the overlays, the touch controls, the vehicle settings, the SDK's
    // bridge records. One T per engine, made on first use by context() (from the engine when T
    // takes one) and destroyed with the engine, after its objects and systems, newest first. Main
    // thread only. (The model is EnTT's registry context.)
    //
    // The T of this engine if something has made it, else null; never makes one.
    template <class T> T* findContext() const {
        for (auto& slot : m_context)
            if (slot.type == std::type_index(typeid(T))) return static_cast<T*>(slot.object.get());
        return nullptr;
    }
    template <class T> T& context() {
        if (T* found = findContext<T>()) return *found;
        T* made;
        if constexpr (std::is_constructible_v<T, Engine&>) made = new T(*this);
        else made = new T();
        m_context.push_back({std::type_index(typeid(T)), ContextObject(made, [](void* p) { delete static_cast<T*>(p); })});
        return *made;
    }

    // ---- frames ----
    // One frame of `dt` real seconds (headless: 1/60).
    void step(float dt = 1.0f / 60.0f);
    void stepFrames(int n) {
        for (int i = 0; i < n && !m_quit; ++i) step();
    }
    // Frames of 1/60 s until `seconds` of real time have passed.
    void stepSeconds(double seconds);
    int64_t frameCount() const { return m_frame; }
    double time() const { return m_time; }                // game time, scaled
    double unscaledTime() const { return m_unscaledTime; }
    float deltaTime() const { return m_deltaTime; }       // scaled, of the current frame
    float unscaledDeltaTime() const { return m_unscaledDeltaTime; }
    float timeScale() const { return m_timeScale; }
    void setTimeScale(float s) { m_timeScale = s < 0 ? 0 : s; }
    void quit() { m_quit = true; }
    bool quitRequested() const { return m_quit; }

    // ---- scenes ----
    // Loads at once, replacing the scene; for start-up and tests. False (with an error line) on failure.
    bool loadSceneNow(const std::string& name);
    // Replaces the scene at the end of this frame.
    void loadScene(const std::string& name);
    // Replaces the scene at the end of a later frame; never in the frame that asked.
    void loadSceneAsync(const std::string& name);
    // A scene change has been asked for and not yet made (or given up): the scene on screen is
    // being left, so its buttons no longer take presses.
    bool sceneChangePending() const { return m_plainLoad.has_value() || !m_asyncLoads.empty(); }
    const std::string& activeSceneName() const { return m_activeScene; }
    // Scenes replaced so far, and the wall time of the latest replacement: the new scene built from
    // its document, the old one torn down, the new one's awake(). For frame statistics.
    struct SceneLoadTiming {
        uint64_t count = 0;
        std::string name;
        double seconds = 0;
    };
    const SceneLoadTiming& lastSceneLoad() const { return m_lastLoad; }
    // Called at the very end of every step with its wall time in seconds (one observer; empty: none).
    // Something that decides whether a component may start changed (an object's active flag or
    // parent, a component's enabled flag, a component added or woken): the start pass looks again.
    void activityChanged() { ++m_activity; }
    void setStepObserver(std::function<void(double seconds)> observer) { m_stepObserver = std::move(observer); }
    bool sceneExists(const std::string& name) const;
    std::string scenePath(const std::string& name) const;

    // ---- objects ----
    GameObject* createObject(std::string name, GameObject* parent = nullptr);
    // Copies the object with its children and components; references into the copied tree point to the copies.
    GameObject* instantiate(const GameObject& original, Vec3 position, Quat rotation, GameObject* parent = nullptr);
    GameObject* instantiate(const GameObject& original);
    // Removal at the end of the frame.
    void destroy(GameObject* obj);
    void dontDestroyOnLoad(GameObject* obj);

    // Finding among live objects active in the hierarchy.
    GameObject* findWithTag(std::string_view tag) const;
    std::vector<GameObject*> findAllWithTag(std::string_view tag) const;
    template <class T> T* findObjectOfType() const {
        T* found = nullptr;
        forEachLiveComponent([&](Component& c) {
            if (auto* t = dynamic_cast<T*>(&c)) found = t;
            return found == nullptr;
        });
        return found;
    }
    Component* findObjectOfType(std::string_view className) const;
    // First active object whose name (or slash-joined path of names, matched at the end) is `path`.
    GameObject* find(std::string_view path) const;
    const std::vector<std::unique_ptr<GameObject>>& roots() const { return m_roots; }

    // ---- timed invocation ----
    void invoke(Component& target, std::string_view method, float seconds);
    size_t pendingInvocations() const { return m_timers.size(); }

    // ---- services ----
    void addSystem(std::unique_ptr<EngineSystem> system);
    template <class T> T* system() const {
        for (auto& s : m_systems)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }
    PrefStore& prefs();
    void setPrefs(std::unique_ptr<PrefStore> store);
    // The store is saved at the end of every frame that changed it: in that frame (the default,
    // what tests read back at once), or, when on, on a thread beside the frames (BackgroundSave.h).
    // Either way every change is on disk when the engine ends.
    void setSavesInBackground(bool on);
    const BackgroundSave* backgroundSave() const { return m_saver.get(); }

    // For engine internals: the update list.
    void registerComponent(Component& c);
    void unregisterComponent(Component& c);
    // Runs awake() of every component in the tree that has not woken yet (creation order).
    void wake(GameObject& root);

    // Every live component in creation order; `fn` returns false to stop.
    void forEachLiveComponent(const std::function<bool(Component&)>& fn) const;

private:
    void runStarts();
    void runUpdates();
    void runTimers();
    void endOfFrame();
    void flushDestroyed();
    bool replaceScene(const std::string& name, const nlohmann::json& doc);
    // False, with the error line, when the scene is not in the content folder.
    bool sceneInBuild(const std::string& name);
    std::optional<nlohmann::json> readScene(const std::string& name);
    void destroyTree(GameObject& obj);
    void detachRoot(GameObject* obj, std::vector<std::unique_ptr<GameObject>>& graveyard);

    struct Timer {
        double due;
        uint64_t seq;
        Ref<Component> target;
        std::string method;
    };
    struct PendingLoad {
        std::string name;
        int64_t askedFrame;
    };

    using ContextObject = std::unique_ptr<void, void (*)(void*)>;
    struct ContextSlot {
        std::type_index type;
        ContextObject object;
    };

    EngineConfig m_config;
    std::shared_ptr<void> m_lifetime = std::make_shared<char>(0);
    // Emptied at the end of ~Engine, after the objects and systems that may use it.
    std::vector<ContextSlot> m_context;
    Assets m_assets;
    int64_t m_frame = 0;
    double m_time = 0, m_unscaledTime = 0;
    float m_deltaTime = 0, m_unscaledDeltaTime = 0;
    float m_timeScale = 1;
    bool m_quit = false;
    std::string m_activeScene;
    std::vector<std::unique_ptr<GameObject>> m_roots;
    std::vector<Component*> m_components; // creation order; null slots are compacted at the end of a frame
    bool m_componentsDirty = false;
    std::vector<Timer> m_timers; // a heap: earliest due (then earliest scheduled) on top
    std::vector<Component*> m_unstarted; // awoken, not yet started; checked every frame
    uint64_t m_timerSeq = 0;
    std::vector<GameObject*> m_destroyQueue;
    std::optional<std::pair<std::string, nlohmann::json>> m_plainLoad;
    std::deque<PendingLoad> m_asyncLoads;
    std::vector<std::unique_ptr<EngineSystem>> m_systems;
    std::unique_ptr<PrefStore> m_prefs;
    std::unique_ptr<BackgroundSave> m_saver; // after m_prefs: it goes first
    SceneLoadTiming m_lastLoad;
    uint64_t m_activity = 1;      // counts activityChanged()
    uint64_t m_startsLookedAt = 0; // m_activity when the start pass last looked at every waiting component
    std::function<void(double)> m_stepObserver;
};

} // namespace kb
