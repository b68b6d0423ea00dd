#include "Engine.h"

#include "BackgroundSave.h"
#include "Log.h"
#include "SceneFile.h"

#include "../prefs/PrefStore.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <unordered_map>

namespace kb {

namespace {
// The engines alive on this thread, the current one last.
thread_local std::vector<Engine*> t_engines;

// The game names its content folder (app/GameSetup finds it from the executable); the build
// bakes no folder of the checkout into the engine.
std::string defaultContentDir(std::string dir) { return dir.empty() ? "content" : dir; }
// Due times are sums of 1/60 s steps; a little slack keeps 1.5 s from landing a frame late.
constexpr double kTimeSlack = 1e-6;
} // namespace

Engine::Engine(EngineConfig config)
    : m_config(std::move(config)), m_assets(defaultContentDir(m_config.contentDir)) {
    m_config.contentDir = m_assets.contentDir();
    m_prefs = std::make_unique<MemoryPrefStore>();
    t_engines.push_back(this);
}

Engine::~Engine() {
    m_lifetime.reset();
    // The objects' onDestroy may reach their engine through the free functions: this one.
    makeCurrent();
    // Everything still alive goes the same way as at a scene change, persistent objects included.
    std::vector<std::unique_ptr<GameObject>> all = std::move(m_roots);
    m_roots.clear();
    for (auto& r : all) destroyTree(*r);
    all.clear();
    m_saver.reset();
    if (m_prefs) m_prefs->save();
    m_systems.clear();
    // Newest first: a later module's state may refer to an earlier one's.
    while (!m_context.empty()) m_context.pop_back();
    std::erase(t_engines, this);
}

Engine* Engine::current() { return t_engines.empty() ? nullptr : t_engines.back(); }

void Engine::makeCurrent() {
    if (!t_engines.empty() && t_engines.back() == this) return;
    std::erase(t_engines, this);
    t_engines.push_back(this);
}

void Engine::addSystem(std::unique_ptr<EngineSystem> system) { m_systems.push_back(std::move(system)); }

PrefStore& Engine::prefs() { return *m_prefs; }
void Engine::setPrefs(std::unique_ptr<PrefStore> store) {
    const bool background = m_saver != nullptr;
    m_saver.reset();
    m_prefs = std::move(store);
    setSavesInBackground(background);
}

void Engine::setSavesInBackground(bool on) {
    if (!on) m_saver.reset();
    else if (!m_saver && m_prefs) m_saver = std::make_unique<BackgroundSave>(*m_prefs);
}

// ---- the frame -------------------------------------------------------------------------------------

void Engine::step(float dt) {
    makeCurrent();
    const auto began = m_stepObserver ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
    ++m_frame;
    if (!m_config.headless) dt = std::clamp(dt, 0.0f, m_config.maxFrameSeconds);
    m_unscaledDeltaTime = dt;
    // The time scale is applied here and nowhere else.
    m_deltaTime = dt * m_timeScale;
    m_time += m_deltaTime;
    m_unscaledTime += dt;

    // 1. Input and events from other threads first, so this frame's logic sees them.
    for (auto& s : m_systems) s->platformEvents();
    // 2. Start before any update of the same component, and after every sibling exists (awake ran at creation).
    runStarts();
    // 3. Physics before update: contact callbacks of this step run before the game reads positions.
    for (auto& s : m_systems) s->physics(m_deltaTime);
    // 4.
    runUpdates();
    // 5. Timers after update, so a timer set in update with delay 0 runs in this same frame; one set
    //    by a timer waits for the next frame's pass.
    runTimers();
    // 6.
    for (auto& s : m_systems) s->render();
    // 7. Removals and scene changes requested during the frame.
    endOfFrame();
    if (m_stepObserver) m_stepObserver(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count());
}

void Engine::stepSeconds(double seconds) {
    int frames = static_cast<int>(seconds * 60.0 + 0.5);
    stepFrames(frames);
}

void Engine::runStarts() {
    // Components that could not start at the last look (inactive levels, disabled panels: hundreds
    // in a gameplay scene) cannot start now unless something that decides it changed since.
    if (m_startsLookedAt == m_activity) return;
    const uint64_t lookingAt = m_activity;
    // Only components that have not started are looked at; one that starts another object's
    // component (by creating it) sees it started in this same pass.
    for (size_t i = 0; i < m_unstarted.size(); ++i) {
        Component* c = m_unstarted[i];
        if (!c || c->m_started) continue;
        if (!c->m_awoken || c->gameObject().destroyPending() || !c->isActiveAndEnabled()) continue;
        c->m_started = true;
        m_unstarted[i] = nullptr;
        c->m_unstartedSlot = -1;
        c->start();
    }
    size_t w = 0;
    for (Component* c : m_unstarted)
        if (c && !c->m_started) {
            c->m_unstartedSlot = static_cast<int64_t>(w);
            m_unstarted[w++] = c;
        } else if (c) {
            c->m_unstartedSlot = -1;
        }
    m_unstarted.resize(w);
    m_startsLookedAt = lookingAt;
}

void Engine::runUpdates() {
    // Components created during this pass are not updated until they have started.
    const size_t n = m_components.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = m_components[i];
        if (!c || c->m_noUpdate || !c->m_started || c->gameObject().destroyPending() || !c->isActiveAndEnabled())
            continue;
        c->update();
    }
}

namespace {
// std::push_heap keeps the largest on top; "larger" here means due later.
bool laterTimer(double aDue, uint64_t aSeq, double bDue, uint64_t bSeq) { return aDue != bDue ? aDue > bDue : aSeq > bSeq; }
} // namespace

void Engine::invoke(Component& target, std::string_view method, float seconds) {
    if (!target.classInfo().method(method)) {
        logError("Trying to Invoke method: " + target.classInfo().name + "." + std::string(method) +
                 " couldn't be called.");
        return;
    }
    m_timers.push_back({m_time + std::max(0.0f, seconds), m_timerSeq++, Ref<Component>(&target), std::string(method)});
    std::push_heap(m_timers.begin(), m_timers.end(),
                   [](const Timer& a, const Timer& b) { return laterTimer(a.due, a.seq, b.due, b.seq); });
}

void Engine::runTimers() {
    auto cmp = [](const Timer& a, const Timer& b) { return laterTimer(a.due, a.seq, b.due, b.seq); };
    // Take everything due first: timers scheduled from inside a timer go into the heap and wait
    // for the next pass even when their delay is 0.
    std::vector<Timer> due;
    while (!m_timers.empty() && m_timers.front().due <= m_time + kTimeSlack) {
        std::pop_heap(m_timers.begin(), m_timers.end(), cmp);
        due.push_back(std::move(m_timers.back()));
        m_timers.pop_back();
    }
    for (auto& t : due) {
        Component* c = t.target.get();
        if (!c) continue; // its component is gone: the timer goes with it
        if (const MethodInfo* m = c->classInfo().method(t.method)) m->call(*c, std::string());
    }
}

void Engine::endOfFrame() {
    flushDestroyed();
    if (m_plainLoad) {
        auto load = std::move(*m_plainLoad);
        m_plainLoad.reset();
        replaceScene(load.first, load.second);
    }
    if (!m_asyncLoads.empty() && m_asyncLoads.front().askedFrame < m_frame) {
        PendingLoad load = std::move(m_asyncLoads.front());
        m_asyncLoads.pop_front();
        // Read and parsed with the rest of the load: a large scene's parse (a millisecond for the
        // level grid) would otherwise land in the frame of the click that asked for it.
        if (auto doc = readScene(load.name)) replaceScene(load.name, *doc);
    }
    if (m_componentsDirty) {
        // Compact the update list, keeping creation order.
        size_t w = 0;
        for (size_t r = 0; r < m_components.size(); ++r)
            if (m_components[r]) {
                m_components[r]->m_slot = static_cast<int64_t>(w);
                m_components[w++] = m_components[r];
            }
        m_components.resize(w);
        m_componentsDirty = false;
    }
    for (auto& s : m_systems) s->endFrame();
    if (m_saver) m_saver->endOfFrame();
    else if (m_prefs && m_prefs->dirty()) m_prefs->save();
}

// ---- objects -----------------------------------------------------------------------------------------

void Engine::registerComponent(Component& c) {
    c.m_slot = static_cast<int64_t>(m_components.size());
    m_components.push_back(&c);
    c.m_unstartedSlot = static_cast<int64_t>(m_unstarted.size());
    m_unstarted.push_back(&c);
    activityChanged();
}

void Engine::unregisterComponent(Component& c) {
    if (c.m_slot >= 0 && static_cast<size_t>(c.m_slot) < m_components.size() && m_components[c.m_slot] == &c) {
        m_components[c.m_slot] = nullptr;
        m_componentsDirty = true;
    }
    // Its own slot, not a search: tearing down a scene with thousands of components that never
    // started (the inactive levels) was quadratic.
    if (c.m_unstartedSlot >= 0 && static_cast<size_t>(c.m_unstartedSlot) < m_unstarted.size() &&
        m_unstarted[c.m_unstartedSlot] == &c)
        m_unstarted[c.m_unstartedSlot] = nullptr;
    c.m_unstartedSlot = -1;
    c.m_slot = -1;
}

void Engine::forEachLiveComponent(const std::function<bool(Component&)>& fn) const {
    for (Component* c : m_components) {
        if (!c || !c->m_awoken) continue;
        const GameObject& g = c->gameObject();
        if (g.destroyPending() || !g.activeInHierarchy()) continue;
        if (!fn(*c)) return;
    }
}

GameObject* Engine::createObject(std::string name, GameObject* parent) {
    auto obj = std::make_unique<GameObject>(*this, std::move(name));
    GameObject* raw = obj.get();
    if (parent) {
        raw->m_parent = parent;
        parent->m_children.push_back(std::move(obj));
    } else {
        m_roots.push_back(std::move(obj));
    }
    return raw;
}

void Engine::wake(GameObject& root) {
    std::vector<Component*> list;
    std::function<void(GameObject&)> collect = [&](GameObject& g) {
        g.m_building = false;
        for (auto& c : g.m_components) list.push_back(c.get());
        for (auto& ch : g.m_children) collect(*ch);
    };
    collect(root);
    std::sort(list.begin(), list.end(), [](Component* a, Component* b) { return a->m_slot < b->m_slot; });
    for (Component* c : list)
        if (!c->m_awoken) {
            c->m_awoken = true;
            activityChanged();
            c->awake();
        }
}

GameObject* Engine::instantiate(const GameObject& original) {
    return instantiate(original, original.transform().position(), original.transform().rotation());
}

GameObject* Engine::instantiate(const GameObject& original, Vec3 position, Quat rotation, GameObject* parent) {
    std::unordered_map<Object*, Object*> map;
    std::vector<std::pair<const Component*, Component*>> pairs;
    std::function<std::unique_ptr<GameObject>(const GameObject&, GameObject*)> copy =
        [&](const GameObject& src, GameObject* dstParent) {
            auto dst = std::make_unique<GameObject>(*this, src.name());
            dst->m_building = true;
            dst->m_tag = src.m_tag;
            dst->m_active = src.m_active;
            activityChanged();
            dst->m_parent = dstParent;
            dst->transform().setLocalPosition(src.transform().localPosition());
            dst->transform().setLocalRotation(src.transform().localRotation());
            dst->transform().setLocalScale(src.transform().localScale());
            map[const_cast<GameObject*>(&src)] = dst.get();
            for (auto& c : src.m_components) {
                Component* nc = dst->addByClass(c->classInfo());
                nc->setEnabled(c->enabled());
                for (auto& f : c->classInfo().fields) f.copy(*c, *nc);
                map[c.get()] = nc;
                pairs.emplace_back(c.get(), nc);
            }
            for (auto& ch : src.m_children) dst->m_children.push_back(copy(*ch, dst.get()));
            return dst;
        };
    std::unique_ptr<GameObject> root = copy(original, parent);
    // References into the copied tree now point at the copies; others stay as they were.
    RemapFn remap = [&](Object* o) -> Object* {
        auto it = map.find(o);
        return it == map.end() ? o : it->second;
    };
    for (auto& [src, dst] : pairs)
        for (auto& f : dst->classInfo().fields) f.remap(*dst, remap);
    GameObject* raw = root.get();
    if (parent) parent->m_children.push_back(std::move(root));
    else m_roots.push_back(std::move(root));
    raw->transform().setPosition(position);
    raw->transform().setRotation(rotation);
    wake(*raw);
    return raw;
}

void Engine::destroy(GameObject* obj) {
    if (!obj || obj->m_destroyPending) return;
    std::function<void(GameObject&)> mark = [&](GameObject& g) {
        g.m_destroyPending = true;
        for (auto& ch : g.m_children) mark(*ch);
    };
    mark(*obj);
    m_destroyQueue.push_back(obj);
}

void Engine::dontDestroyOnLoad(GameObject* obj) {
    if (!obj) return;
    GameObject* root = obj;
    while (root->m_parent) root = root->m_parent;
    root->m_persistent = true;
}

void Engine::destroyTree(GameObject& obj) {
    // onDestroy of every component, in creation order, before anything is freed.
    std::vector<Component*> list;
    std::function<void(GameObject&)> collect = [&](GameObject& g) {
        g.m_destroyPending = true;
        for (auto& c : g.m_components) list.push_back(c.get());
        for (auto& ch : g.m_children) collect(*ch);
    };
    collect(obj);
    std::sort(list.begin(), list.end(), [](Component* a, Component* b) { return a->m_slot < b->m_slot; });
    for (Component* c : list)
        if (c->m_awoken && !c->m_destroyed) {
            c->m_destroyed = true;
            c->onDestroy();
        }
}

void Engine::detachRoot(GameObject* obj, std::vector<std::unique_ptr<GameObject>>& graveyard) {
    auto& list = obj->m_parent ? obj->m_parent->m_children : m_roots;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == obj) {
            graveyard.push_back(std::move(*it));
            list.erase(it);
            return;
        }
}

void Engine::flushDestroyed() {
    while (!m_destroyQueue.empty()) {
        std::vector<Ref<GameObject>> queue;
        for (GameObject* g : m_destroyQueue) queue.emplace_back(g);
        m_destroyQueue.clear();
        std::vector<std::unique_ptr<GameObject>> graveyard;
        for (auto& r : queue)
            if (GameObject* g = r.get()) destroyTree(*g);
        for (auto& r : queue)
            if (GameObject* g = r.get()) {
                // A child of an object that goes too is freed with its parent.
                bool parentGoes = false;
                for (GameObject* p = g->m_parent; p; p = p->m_parent)
                    for (auto& other : queue)
                        if (other.get() == p) parentGoes = true;
                if (!parentGoes) detachRoot(g, graveyard);
            }
        graveyard.clear();
    }
}

GameObject* Engine::findWithTag(std::string_view tag) const {
    GameObject* found = nullptr;
    std::function<bool(GameObject&)> walk = [&](GameObject& g) {
        if (!g.m_active || g.m_destroyPending) return false;
        if (g.m_tag == tag) {
            found = &g;
            return true;
        }
        for (auto& ch : g.m_children)
            if (walk(*ch)) return true;
        return false;
    };
    for (auto& r : m_roots)
        if (walk(*r)) break;
    return found;
}

std::vector<GameObject*> Engine::findAllWithTag(std::string_view tag) const {
    std::vector<GameObject*> out;
    std::function<void(GameObject&)> walk = [&](GameObject& g) {
        if (!g.m_active || g.m_destroyPending) return;
        if (g.m_tag == tag) out.push_back(&g);
        for (auto& ch : g.m_children) walk(*ch);
    };
    for (auto& r : m_roots) walk(*r);
    return out;
}

Component* Engine::findObjectOfType(std::string_view className) const {
    Component* found = nullptr;
    forEachLiveComponent([&](Component& c) {
        if (c.classInfo().name == className) found = &c;
        return found == nullptr;
    });
    return found;
}

GameObject* Engine::find(std::string_view path) const {
    GameObject* found = nullptr;
    std::function<bool(GameObject&, std::string)> walk = [&](GameObject& g, std::string prefix) {
        if (!g.m_active || g.m_destroyPending) return false;
        std::string full = prefix.empty() ? g.m_name : prefix + "/" + g.m_name;
        std::string_view fv(full);
        if (fv == path || (fv.size() > path.size() && fv.substr(fv.size() - path.size()) == path &&
                           fv[fv.size() - path.size() - 1] == '/')) {
            found = &g;
            return true;
        }
        for (auto& ch : g.m_children)
            if (walk(*ch, full)) return true;
        return false;
    };
    for (auto& r : m_roots)
        if (walk(*r, "")) break;
    return found;
}

// ---- scenes ------------------------------------------------------------------------------------------

std::string Engine::scenePath(const std::string& name) const {
    return m_config.contentDir + "/scenes/" + name + ".json";
}

bool Engine::sceneExists(const std::string& name) const {
    if (name.empty() || name.find('/') != std::string::npos || name.find("..") != std::string::npos) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(scenePath(name), ec);
}

bool Engine::sceneInBuild(const std::string& name) {
    if (sceneExists(name)) return true;
    logError("Scene '" + name + "' couldn't be loaded because it is not in the build (" + m_config.contentDir +
             "/scenes)");
    return false;
}

std::optional<nlohmann::json> Engine::readScene(const std::string& name) {
    if (!sceneInBuild(name)) return std::nullopt;
    return readJsonFile(scenePath(name));
}

bool Engine::loadSceneNow(const std::string& name) {
    auto doc = readScene(name);
    if (!doc) return false;
    return replaceScene(name, *doc);
}

void Engine::loadScene(const std::string& name) {
    auto doc = readScene(name);
    if (!doc) return;
    m_plainLoad.emplace(name, std::move(*doc));
}

void Engine::loadSceneAsync(const std::string& name) {
    // A scene that is not there is said at once; the file is read when the load happens.
    if (sceneInBuild(name)) m_asyncLoads.push_back({name, m_frame});
}

bool Engine::replaceScene(const std::string& name, const nlohmann::json& doc) {
    const auto began = std::chrono::steady_clock::now();
    SceneBuilder builder(*this, "scenes/" + name + ".json", m_config.contentDir);
    std::vector<std::unique_ptr<GameObject>> fresh;
    if (!builder.build(doc, fresh)) {
        for (auto& e : builder.errors()) logError(e);
        logError("Scene '" + name + "' failed to load; staying on '" + m_activeScene + "'");
        return false;
    }
    // The old scene goes first, whole: every onDestroy runs before anything of it is freed.
    std::vector<std::unique_ptr<GameObject>> old;
    std::vector<std::unique_ptr<GameObject>> keep;
    for (auto& r : m_roots) (r->m_persistent ? keep : old).push_back(std::move(r));
    m_roots = std::move(keep);
    for (auto& r : old) destroyTree(*r);
    old.clear();
    flushDestroyed();
    // Timers of the old scene died with their components; drop them now.
    std::erase_if(m_timers, [](const Timer& t) { return !t.target; });
    std::make_heap(m_timers.begin(), m_timers.end(),
                   [](const Timer& a, const Timer& b) { return laterTimer(a.due, a.seq, b.due, b.seq); });
    std::string oldName = m_activeScene;
    for (auto& s : m_systems) s->sceneUnloaded(oldName);
    m_activeScene = name;
    std::vector<GameObject*> added;
    for (auto& r : fresh) {
        added.push_back(r.get());
        m_roots.push_back(std::move(r));
    }
    for (auto& s : m_systems) s->sceneLoaded(name);
    for (GameObject* g : added) wake(*g);
    m_lastLoad = {m_lastLoad.count + 1, name,
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count()};
    return true;
}

} // namespace kb
