#include "SceneFile.h"

#include "Engine.h"
#include "Log.h"

#include <fstream>
#include <map>
#include <sstream>

namespace kb {

namespace {
std::map<std::string, SceneGenerator>& generators() {
    static std::map<std::string, SceneGenerator> g;
    return g;
}
constexpr int kMaxDepth = 64;
} // namespace

void registerSceneGenerator(const std::string& kind, SceneGenerator generator) {
    generators().try_emplace(kind, std::move(generator));
}

std::optional<nlohmann::json> readJsonFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        logError("cannot read " + path);
        return std::nullopt;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    auto doc = nlohmann::json::parse(ss.str(), nullptr, false);
    if (doc.is_discarded()) {
        logError(path + ": not valid JSON");
        return std::nullopt;
    }
    return doc;
}

struct SceneBuilder::Scope {
    Scope* parent = nullptr;
    std::map<std::string, GameObject*> ids;
    GameObject* find(const std::string& id) const {
        for (const Scope* s = this; s; s = s->parent) {
            auto it = s->ids.find(id);
            if (it != s->ids.end()) return it->second;
        }
        return nullptr;
    }
};

namespace {
class FieldWiring final : public Wiring {
public:
    FieldWiring(std::function<void(const std::string&)> err, std::vector<std::function<void()>>& deferred,
                std::function<GameObject*(const std::string&)> resolver, Assets& assets)
        : m_err(std::move(err)), m_deferred(deferred), m_resolver(std::move(resolver)), m_assets(assets) {}
    void error(const std::string& message) override { m_err(message); }
    void defer(std::function<void()> fn) override { m_deferred.push_back(std::move(fn)); }
    GameObject* resolve(const std::string& ref) override { return m_resolver(ref); }
    Assets& assets() override { return m_assets; }

private:
    std::function<void(const std::string&)> m_err;
    std::vector<std::function<void()>>& m_deferred;
    std::function<GameObject*(const std::string&)> m_resolver;
    Assets& m_assets;
};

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

SceneBuilder::SceneBuilder(Engine& engine, std::string fileLabel, std::string contentDir)
    : m_engine(engine), m_file(std::move(fileLabel)), m_contentDir(std::move(contentDir)) {}
SceneBuilder::~SceneBuilder() = default;

void SceneBuilder::fail(const std::string& path, const std::string& message) {
    m_errors.push_back(m_file + ": " + path + ": " + message);
}

bool SceneBuilder::build(const nlohmann::json& doc, std::vector<std::unique_ptr<GameObject>>& roots) {
    if (!doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
        fail("(top)", "expected {\"objects\": [...]}");
        return false;
    }
    m_scopes.push_back(std::make_unique<Scope>());
    Scope* top = m_scopes.back().get();
    std::vector<std::unique_ptr<GameObject>> built;
    m_roots = &built;
    const auto& objects = doc["objects"];
    for (size_t i = 0; i < objects.size(); ++i) {
        auto obj = buildObject(objects[i], nullptr, top, "objects[" + std::to_string(i) + "]", 0);
        if (obj) built.push_back(std::move(obj));
    }
    // References resolve once every object exists; resolving may queue more work (component lookups).
    for (size_t i = 0; i < m_deferred.size(); ++i) {
        auto fn = std::move(m_deferred[i]);
        fn();
    }
    m_deferred.clear();
    m_roots = nullptr;
    if (!m_errors.empty()) return false; // `built` goes out of scope: nothing of the failed load stays
    for (auto& b : built) roots.push_back(std::move(b));
    return true;
}

static void applyTransformOverrides(GameObject& obj, const nlohmann::json& node,
                                    const std::function<void(const std::string&)>& err) {
    auto vec = [&](const char* key, Vec3& out) {
        if (!node.contains(key)) return false;
        const auto& j = node[key];
        if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number()) {
            err(std::string(key) + ": expected [x, y, z]");
            return false;
        }
        out = {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
        return true;
    };
    Vec3 v;
    if (vec("position", v)) obj.transform().setLocalPosition(v);
    if (vec("rotation", v)) obj.transform().setLocalRotation(Quat::euler(v));
    if (vec("scale", v)) obj.transform().setLocalScale(v);
}

std::unique_ptr<GameObject> SceneBuilder::buildObject(const nlohmann::json& nodeIn, GameObject* parent, Scope* scope,
                                                      const std::string& path, int depth) {
    if (depth > kMaxDepth) {
        fail(path, "objects nest too deeply (an include that includes itself?)");
        return nullptr;
    }
    if (!nodeIn.is_object()) {
        fail(path, "expected an object description");
        return nullptr;
    }
    // An include or a generator stands for another description, with this node's overrides on top.
    nlohmann::json node = nodeIn;
    Scope* ownScope = scope;
    if (nodeIn.contains("include") || nodeIn.contains("generate")) {
        nlohmann::json base;
        if (nodeIn.contains("include")) {
            if (!nodeIn["include"].is_string()) {
                fail(path + ".include", "expected a file name");
                return nullptr;
            }
            std::string file = nodeIn["include"].get<std::string>();
            if (file.find("..") != std::string::npos) {
                fail(path + ".include", "path leaves the content folder: " + file);
                return nullptr;
            }
            std::ifstream in(m_contentDir + "/" + file, std::ios::binary);
            if (!in) {
                fail(path + ".include", "cannot read " + file);
                return nullptr;
            }
            std::stringstream ss;
            ss << in.rdbuf();
            auto doc = nlohmann::json::parse(ss.str(), nullptr, false);
            if (doc.is_discarded() || !doc.is_object() || !doc.contains("object")) {
                fail(path + ".include", file + " is not a valid {\"object\": ...} file");
                return nullptr;
            }
            base = doc["object"];
        } else {
            if (!nodeIn["generate"].is_string()) {
                fail(path + ".generate", "expected a generator name");
                return nullptr;
            }
            std::string kind = nodeIn["generate"].get<std::string>();
            auto it = generators().find(kind);
            if (it == generators().end()) {
                fail(path + ".generate", "unknown generator '" + kind + "'");
                return nullptr;
            }
            std::string err;
            base = it->second(nodeIn.value("args", nlohmann::json::object()), m_contentDir, err);
            if (!err.empty() || base.is_null()) {
                fail(path + ".generate", err.empty() ? "generator failed" : err);
                return nullptr;
            }
        }
        if (!base.is_object() || base.contains("include") || base.contains("generate")) {
            // One level of indirection keeps the rules simple; nested includes go in children.
            if (!base.is_object()) {
                fail(path, "included description is not an object");
                return nullptr;
            }
        }
        for (const char* key : {"name", "tag", "active", "position", "rotation", "scale"})
            if (nodeIn.contains(key)) base[key] = nodeIn[key];
        m_scopes.push_back(std::make_unique<Scope>());
        ownScope = m_scopes.back().get();
        ownScope->parent = scope;
        if (nodeIn.contains("id")) base["__outerId"] = nodeIn["id"];
        node = std::move(base);
        if (node.contains("include") || node.contains("generate")) {
            nlohmann::json inner = node;
            return buildObject(inner, parent, ownScope, path, depth + 1);
        }
    }

    std::string name = node.value("name", std::string("GameObject"));
    auto obj = std::make_unique<GameObject>(m_engine, name);
    obj->m_building = true;
    obj->m_parent = parent;
    std::string here = path + "(" + name + ")";
    auto err = [this, here](const std::string& m) { fail(here, m); };
    if (node.contains("tag")) {
        if (!node["tag"].is_string()) err("tag: expected a string");
        else obj->setTag(node["tag"].get<std::string>());
    }
    if (node.contains("active")) {
        if (!node["active"].is_boolean()) err("active: expected true or false");
        else obj->setActive(node["active"].get<bool>());
    }
    applyTransformOverrides(*obj, node, err);
    auto registerId = [&](Scope* s, const nlohmann::json& idNode) {
        if (!idNode.is_string()) return err("id: expected a string");
        std::string id = idNode.get<std::string>();
        if (s->ids.count(id)) return err("id '" + id + "' is used twice");
        s->ids[id] = obj.get();
    };
    if (node.contains("id")) registerId(ownScope, node["id"]);
    if (node.contains("__outerId")) registerId(scope, node["__outerId"]);

    if (node.contains("components")) {
        const auto& comps = node["components"];
        if (!comps.is_array()) err("components: expected an array");
        else
            for (size_t ci = 0; ci < comps.size(); ++ci) {
                const auto& cn = comps[ci];
                std::string cpath = here + ".components[" + std::to_string(ci) + "]";
                if (!cn.is_object() || !cn.contains("type") || !cn["type"].is_string()) {
                    fail(cpath, "expected {\"type\": \"ClassName\", \"fields\": {...}}");
                    continue;
                }
                std::string type = cn["type"].get<std::string>();
                const ClassInfo* info = TypeRegistry::instance().find(type);
                if (!info) {
                    fail(cpath, "unknown component type '" + type + "'");
                    continue;
                }
                Component* c = obj->addByClass(*info);
                if (cn.contains("enabled")) {
                    if (cn["enabled"].is_boolean()) c->setEnabled(cn["enabled"].get<bool>());
                    else fail(cpath + ".enabled", "expected true or false");
                }
                if (!cn.contains("fields")) continue;
                if (!cn["fields"].is_object()) {
                    fail(cpath + ".fields", "expected an object");
                    continue;
                }
                for (auto it = cn["fields"].begin(); it != cn["fields"].end(); ++it) {
                    std::string fpath = cpath + "(" + type + ").fields." + it.key();
                    const FieldInfo* f = info->field(it.key());
                    if (!f) {
                        fail(fpath, "unknown field '" + it.key() + "' of " + type);
                        continue;
                    }
                    Scope* s = ownScope;
                    auto resolver = [this, s](const std::string& ref) -> GameObject* {
                        GameObject* found = nullptr;
                        if (!ref.empty() && ref[0] == '#') {
                            size_t slash = ref.find('/');
                            std::string id = ref.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
                            found = s->find(id);
                            if (found && slash != std::string::npos) found = descend(found, std::string_view(ref).substr(slash + 1));
                        } else if (!ref.empty() && ref[0] == '/' && m_roots) {
                            std::string_view rest = std::string_view(ref).substr(1);
                            size_t slash = rest.find('/');
                            std::string_view first = rest.substr(0, slash);
                            for (auto& r : *m_roots)
                                if (r->name() == first) {
                                    found = slash == std::string_view::npos ? r.get() : descend(r.get(), rest.substr(slash + 1));
                                    break;
                                }
                        }
                        return found;
                    };
                    auto wiring = std::make_unique<FieldWiring>(
                        [this, fpath](const std::string& m) { fail(fpath, m); }, m_deferred,
                        [this, fpath, resolver](const std::string& ref) {
                            GameObject* g = resolver(ref);
                            if (!g) fail(fpath, "no object '" + ref + "'");
                            return g;
                        },
                        m_engine.assets());
                    FieldWiring* wr = wiring.get();
                    m_wirings.push_back(std::move(wiring));
                    f->read(*c, it.value(), *wr);
                }
            }
    }
    if (node.contains("children")) {
        const auto& ch = node["children"];
        if (!ch.is_array()) err("children: expected an array");
        else
            for (size_t i = 0; i < ch.size(); ++i) {
                auto child = buildObject(ch[i], obj.get(), ownScope, here + ".children[" + std::to_string(i) + "]", depth + 1);
                if (child) obj->m_children.push_back(std::move(child));
            }
    }
    return obj;
}

} // namespace kb
