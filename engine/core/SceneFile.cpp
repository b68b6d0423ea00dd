#include "SceneFile.h"

#include "Engine.h"
#include "Log.h"

#include <deque>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <unordered_map>

namespace kb {

using nlohmann::json;

namespace {
std::map<std::string, SharedSceneGenerator>& generators() {
    static std::map<std::string, SharedSceneGenerator> g;
    return g;
}

// Included files by path, with the bytes each was parsed from: a prefab used by many scenes (or
// loaded again) is read every time, and parsed again only when its bytes changed. Engines on other
// threads share it.
struct ParsedInclude {
    std::string bytes;
    std::shared_ptr<const json> object; // the file's "object"; null: the file is not a valid object file
};
std::mutex& includeCacheMutex() {
    static std::mutex m;
    return m;
}
std::unordered_map<std::string, ParsedInclude>& includeCache() {
    static std::unordered_map<std::string, ParsedInclude> cache;
    return cache;
}
constexpr int kMaxDepth = 64;

// A member of a JSON object, or null when there is none (or `obj` is no object). Every read of a
// description goes through here and then checks the member's type: nothing in a scene file throws.
const json* member(const json& obj, const char* key) {
    if (!obj.is_object()) return nullptr;
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}

bool isIndirect(const json& node) { return member(node, "include") || member(node, "generate"); }


GameObject* descend(GameObject* from, std::string_view rest) {
    while (from && !rest.empty()) {
        size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        from = from->findChild(part);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
    }
    return from;
}
} // namespace

std::optional<std::string> readRegularFile(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream ss;
    ss << in.rdbuf();
    return std::move(ss).str();
}

void registerSceneGenerator(const std::string& kind, SceneGenerator generator) {
    if (generators().count(kind)) return;
    generators().try_emplace(kind, [g = std::move(generator)](const json& args, const std::string& contentDir,
                                                              std::string& error) -> std::shared_ptr<const json> {
        return std::make_shared<const json>(g(args, contentDir, error));
    });
}

void registerSharedSceneGenerator(const std::string& kind, SharedSceneGenerator generator) {
    generators().try_emplace(kind, std::move(generator));
}

std::optional<json> readJsonFile(const std::string& path) {
    auto text = readRegularFile(path);
    if (!text) {
        logError("cannot read " + path);
        return std::nullopt;
    }
    auto doc = json::parse(*text, nullptr, false);
    if (doc.is_discarded()) {
        logError(path + ": not valid JSON");
        return std::nullopt;
    }
    return doc;
}

// The ids of one file's objects; an included file gets a scope of its own, inside the includer's.
struct SceneScope {
    SceneScope* parent = nullptr;
    std::map<std::string, GameObject*, std::less<>> ids;
    GameObject* find(std::string_view id) const {
        for (const SceneScope* s = this; s; s = s->parent) {
            auto it = s->ids.find(id);
            if (it != s->ids.end()) return it->second;
        }
        return nullptr;
    }
};

// The ids and the pending references of one build. While the tree is built, ids are recorded and each
// field's reader asks for its references; once the tree exists, resolveAll() finds every reference in
// the order asked and binds it. An error while reading or binding names the field it belongs to.
class SceneResolver final : public Wiring {
public:
    SceneResolver(const std::string& file, std::vector<std::string>& errors, Assets& assets)
        : m_file(file), m_errors(errors), m_assets(assets) {}

    SceneScope* newScope(SceneScope* parent) {
        m_scopes.emplace_back();
        m_scopes.back().parent = parent;
        return &m_scopes.back();
    }
    // Records `obj` as `id` in `scope`; false when the id is taken there already.
    static bool record(SceneScope& scope, const std::string& id, GameObject* obj) {
        return scope.ids.emplace(id, obj).second;
    }
    void read(const FieldInfo& field, Component& c, const json& value, const SceneScope* scope, std::string path) {
        m_scope = scope;
        m_path = std::move(path);
        m_pathIndex = kNoPath;
        field.read(c, value, *this);
    }
    void resolveAll(const std::vector<std::unique_ptr<GameObject>>& roots) {
        m_roots = &roots;
        // By index: binding may ask for more.
        for (size_t i = 0; i < m_pending.size(); ++i) {
            Pending p = std::move(m_pending[i]);
            m_scope = p.scope;
            m_pathIndex = p.path;
            m_path = m_paths[p.path];
            if (!p.bind) {
                p.check(*this);
            } else if (GameObject* found = find(p.ref)) {
                p.bind(*found, *this);
            } else {
                error("no object '" + p.ref + "'");
            }
        }
        m_pending.clear();
        m_roots = nullptr;
    }

    void error(const std::string& message) override { m_errors.push_back(m_file + ": " + m_path + ": " + message); }
    void reference(const std::string& ref, std::function<void(GameObject&, Wiring&)> bind) override {
        m_pending.push_back({m_scope, currentPath(), ref, std::move(bind), {}});
    }
    void afterReferences(std::function<void(Wiring&)> check) override {
        m_pending.push_back({m_scope, currentPath(), {}, {}, std::move(check)});
    }
    Assets& assets() override { return m_assets; }

private:
    static constexpr size_t kNoPath = static_cast<size_t>(-1);
    struct Pending {
        const SceneScope* scope;
        size_t path; // into m_paths
        std::string ref;
        std::function<void(GameObject&, Wiring&)> bind; // a reference, or
        std::function<void(Wiring&)> check;             // a check after the references before it
    };
    // Field paths are kept only for the fields that asked for something.
    size_t currentPath() {
        if (m_pathIndex == kNoPath) {
            m_paths.push_back(m_path);
            m_pathIndex = m_paths.size() - 1;
        }
        return m_pathIndex;
    }
    GameObject* find(const std::string& ref) const {
        if (!ref.empty() && ref[0] == '#') {
            std::string_view rest = std::string_view(ref).substr(1);
            size_t slash = rest.find('/');
            GameObject* found = m_scope->find(rest.substr(0, slash));
            return slash == std::string_view::npos ? found : descend(found, rest.substr(slash + 1));
        }
        if (!ref.empty() && ref[0] == '/' && m_roots) {
            std::string_view rest = std::string_view(ref).substr(1);
            size_t slash = rest.find('/');
            std::string_view first = rest.substr(0, slash);
            for (auto& r : *m_roots)
                if (r->name() == first)
                    return slash == std::string_view::npos ? r.get() : descend(r.get(), rest.substr(slash + 1));
        }
        return nullptr;
    }

    const std::string& m_file;
    std::vector<std::string>& m_errors;
    Assets& m_assets;
    std::deque<SceneScope> m_scopes; // a deque: scopes never move once made
    std::vector<std::string> m_paths;
    std::vector<Pending> m_pending;
    const SceneScope* m_scope = nullptr; // of the field being read or bound
    std::string m_path;
    size_t m_pathIndex = kNoPath;
    const std::vector<std::unique_ptr<GameObject>>* m_roots = nullptr;
};

// What one object is built from: its own description, under the include and generate nodes that
// led to it, outermost first. An outer node's name, tag, active, position, rotation and scale win
// over those of the layers inside it; each node's id names the object in the scope around that node.
struct SceneBuilder::Layers {
    struct Outer {
        const json* node;
        SceneScope* scope;
    };
    std::vector<Outer> outer;
    const json* value(const json& self, const char* key) const {
        for (const Outer& o : outer)
            if (const json* v = member(*o.node, key)) return v;
        return member(self, key);
    }
};

SceneBuilder::SceneBuilder(Engine& engine, std::string fileLabel, std::string contentDir)
    : m_engine(engine), m_file(std::move(fileLabel)), m_contentDir(std::move(contentDir)),
      m_resolver(std::make_unique<SceneResolver>(m_file, m_errors, m_engine.assets())) {}
SceneBuilder::~SceneBuilder() = default;

void SceneBuilder::fail(const std::string& path, const std::string& message) {
    m_errors.push_back(m_file + ": " + path + ": " + message);
}

bool SceneBuilder::build(const json& doc, std::vector<std::unique_ptr<GameObject>>& roots) {
    const json* objects = member(doc, "objects");
    if (!objects || !objects->is_array()) {
        fail("(top)", "expected {\"objects\": [...]}");
        return false;
    }
    SceneScope* top = m_resolver->newScope(nullptr);
    std::vector<std::unique_ptr<GameObject>> built;
    for (size_t i = 0; i < objects->size(); ++i) {
        Layers layers;
        auto obj = buildObject((*objects)[i], nullptr, top, layers, "objects[" + std::to_string(i) + "]", 0);
        if (obj) built.push_back(std::move(obj));
    }
    // References resolve once every object exists.
    m_resolver->resolveAll(built);
    if (!m_errors.empty()) return false; // `built` goes out of scope: nothing of the failed load stays
    for (auto& b : built) roots.push_back(std::move(b));
    return true;
}

std::unique_ptr<GameObject> SceneBuilder::buildObject(const json& node, GameObject* parent, SceneScope* scope,
                                                      Layers& layers, const std::string& path, int depth) {
    if (depth > kMaxDepth) {
        fail(path, "objects nest too deeply (an include that includes itself?)");
        return nullptr;
    }
    if (!node.is_object()) {
        fail(path, "expected an object description");
        return nullptr;
    }
    if (!isIndirect(node)) return buildPlain(node, parent, scope, layers, path, depth);
    // An include or a generator stands for another description, with this node's overrides on top.
    // That description may be an include or a generate node again: each such step counts as a level.
    std::shared_ptr<const json> description;
    if (!describe(node, path, description)) return nullptr;
    if (!description || !description->is_object()) {
        fail(path, "included description is not an object");
        return nullptr;
    }
    layers.outer.push_back({&node, scope});
    SceneScope* own = m_resolver->newScope(scope);
    const int next = isIndirect(*description) ? depth + 1 : depth;
    return buildObject(*description, parent, own, layers, path, next);
}

bool SceneBuilder::describe(const json& node, const std::string& path, std::shared_ptr<const json>& description) {
    if (const json* file = member(node, "include")) return includeFile(*file, path, description);
    return generate(node, path, description);
}

bool SceneBuilder::includeFile(const json& fileNode, const std::string& path, std::shared_ptr<const json>& description) {
    if (!fileNode.is_string()) {
        fail(path + ".include", "expected a file name");
        return false;
    }
    const std::string& file = fileNode.get_ref<const std::string&>();
    if (file.find("..") != std::string::npos) {
        fail(path + ".include", "path leaves the content folder: " + file);
        return false;
    }
    auto text = readRegularFile(m_contentDir + "/" + file);
    if (!text) {
        fail(path + ".include", "cannot read " + file);
        return false;
    }
    const std::string key = m_contentDir + "/" + file;
    std::shared_ptr<const json> object;
    bool known = false;
    {
        std::lock_guard lock(includeCacheMutex());
        auto it = includeCache().find(key);
        if (it != includeCache().end() && it->second.bytes == *text) {
            object = it->second.object;
            known = true;
        }
    }
    if (!known) {
        auto doc = json::parse(*text, nullptr, false);
        if (!doc.is_discarded() && member(doc, "object")) object = std::make_shared<const json>(std::move(doc["object"]));
        std::lock_guard lock(includeCacheMutex());
        includeCache()[key] = {std::move(*text), object};
    }
    if (!object) {
        fail(path + ".include", file + " is not a valid {\"object\": ...} file");
        return false;
    }
    description = std::move(object);
    return true;
}

bool SceneBuilder::generate(const json& node, const std::string& path, std::shared_ptr<const json>& description) {
    const json* kindNode = member(node, "generate");
    if (!kindNode->is_string()) {
        fail(path + ".generate", "expected a generator name");
        return false;
    }
    const std::string& kind = kindNode->get_ref<const std::string&>();
    auto it = generators().find(kind);
    if (it == generators().end()) {
        fail(path + ".generate", "unknown generator '" + kind + "'");
        return false;
    }
    static const json kNoArgs = json::object();
    const json* args = member(node, "args");
    std::string err;
    try {
        description = it->second(args ? *args : kNoArgs, m_contentDir, err);
    } catch (const std::exception& e) {
        // A generator reads outside data too; whatever it throws fails this load, not the process.
        err = std::string("generator failed: ") + e.what();
    }
    if (!err.empty() || !description || description->is_null()) {
        fail(path + ".generate", err.empty() ? "generator failed" : err);
        return false;
    }
    return true;
}

std::unique_ptr<GameObject> SceneBuilder::buildPlain(const json& node, GameObject* parent, SceneScope* scope,
                                                     const Layers& layers, const std::string& path, int depth) {
    std::string name = "GameObject";
    if (const json* n = layers.value(node, "name")) {
        if (n->is_string()) name = n->get<std::string>();
        else fail(path, "name: expected a string");
    }
    auto obj = std::make_unique<GameObject>(m_engine, name);
    obj->m_building = true;
    obj->m_parent = parent;
    const std::string here = path + "(" + name + ")";
    readHeader(*obj, node, layers, here);
    nameObject(*obj, node, scope, layers, here);
    if (const json* comps = member(node, "components")) {
        if (!comps->is_array()) fail(here, "components: expected an array");
        else
            for (size_t i = 0; i < comps->size(); ++i)
                addComponent(*obj, (*comps)[i], scope, here + ".components[" + std::to_string(i) + "]");
    }
    if (const json* children = member(node, "children")) addChildren(*obj, *children, scope, here, depth);
    return obj;
}

void SceneBuilder::readHeader(GameObject& obj, const json& node, const Layers& layers, const std::string& here) {
    if (const json* tag = layers.value(node, "tag")) {
        if (!tag->is_string()) fail(here, "tag: expected a string");
        else obj.setTag(tag->get<std::string>());
    }
    if (const json* active = layers.value(node, "active")) {
        if (!active->is_boolean()) fail(here, "active: expected true or false");
        else obj.setActive(active->get<bool>());
    }
    auto vec = [&](const char* key, Vec3& out) {
        const json* j = layers.value(node, key);
        if (!j) return false;
        if (!j->is_array() || j->size() != 3 || !detail::readNumber((*j)[0], out.x) ||
            !detail::readNumber((*j)[1], out.y) || !detail::readNumber((*j)[2], out.z)) {
            fail(here, std::string(key) + ": expected [x, y, z]");
            return false;
        }
        return true;
    };
    Vec3 v;
    if (vec("position", v)) obj.transform().setLocalPosition(v);
    if (vec("rotation", v)) obj.transform().setLocalRotation(Quat::euler(v));
    if (vec("scale", v)) obj.transform().setLocalScale(v);
}

// The object's own id names it in its own scope; the id of each include or generate node above it
// names it in the scope around that node.
void SceneBuilder::nameObject(GameObject& obj, const json& node, SceneScope* scope, const Layers& layers,
                              const std::string& here) {
    auto record = [&](SceneScope* s, const json* idNode) {
        if (!idNode) return;
        if (!idNode->is_string()) return fail(here, "id: expected a string");
        const std::string& id = idNode->get_ref<const std::string&>();
        if (!SceneResolver::record(*s, id, &obj)) fail(here, "id '" + id + "' is used twice");
    };
    record(scope, member(node, "id"));
    for (auto it = layers.outer.rbegin(); it != layers.outer.rend(); ++it)
        record(it->scope, member(*it->node, "id"));
}

void SceneBuilder::addComponent(GameObject& obj, const json& desc, SceneScope* scope, const std::string& cpath) {
    const json* typeNode = member(desc, "type");
    if (!typeNode || !typeNode->is_string())
        return fail(cpath, "expected {\"type\": \"ClassName\", \"fields\": {...}}");
    const std::string& type = typeNode->get_ref<const std::string&>();
    const ClassInfo* info = TypeRegistry::instance().find(type);
    if (!info) return fail(cpath, "unknown component type '" + type + "'");
    Component* c = obj.addByClass(*info);
    if (const json* enabled = member(desc, "enabled")) {
        if (enabled->is_boolean()) c->setEnabled(enabled->get<bool>());
        else fail(cpath + ".enabled", "expected true or false");
    }
    const json* fields = member(desc, "fields");
    if (!fields) return;
    if (!fields->is_object()) return fail(cpath + ".fields", "expected an object");
    const std::string prefix = cpath + "(" + type + ").fields.";
    for (auto it = fields->begin(); it != fields->end(); ++it) {
        const FieldInfo* f = info->field(it.key());
        if (!f) fail(prefix + it.key(), "unknown field '" + it.key() + "' of " + type);
        else m_resolver->read(*f, *c, it.value(), scope, prefix + it.key());
    }
}

void SceneBuilder::addChildren(GameObject& obj, const json& children, SceneScope* scope, const std::string& here,
                               int depth) {
    if (!children.is_array()) return fail(here, "children: expected an array");
    for (size_t i = 0; i < children.size(); ++i) {
        Layers layers;
        auto child = buildObject(children[i], &obj, scope, layers, here + ".children[" + std::to_string(i) + "]",
                                 depth + 1);
        if (child) obj.m_children.push_back(std::move(child));
    }
}

} // namespace kb
