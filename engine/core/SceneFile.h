#pragma once
// Scene files (content/scenes/<name>.json) describe a tree of objects:
//   {"objects": [ {"name": "Menu", "id": "menu", "tag": "", "active": true,
//                  "position": [0,0,0], "rotation": [0,0,0], "scale": [1,1,1],
//                  "components": [ {"type": "MenuController", "enabled": true,
//                                   "fields": {"coins": "#coinText", "ClickSound": "click"}} ],
//                  "children": [ ... ] } ]}
// References: "#id", "#id/Child/Grandchild" (by names below an id), "/Root/Child" (from the scene root).
// {"include": "prefabs/x.json", ...} puts the single object of another file here; its ids live in a
// scope of their own, so the same file can be included many times (and that file's object may itself
// be an include or a generate node, to any depth). {"generate": "kind", "args": {...}}
// asks a registered generator for the object's description. Both accept name, id, tag, active,
// position, rotation and scale overrides.
#include "GameObject.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kb {

// Returns an object description; on failure sets `error` and returns null. `contentDir` is the
// content folder of the scene being built (the engine's), where the generator's files are.
using SceneGenerator =
    std::function<nlohmann::json(const nlohmann::json& args, const std::string& contentDir, std::string& error)>;
// Generators are compiled in and registered at start-up, before any engine builds a scene; the
// first registration of a kind stands (registering it again, as every fixture does, changes nothing).
void registerSceneGenerator(const std::string& kind, SceneGenerator generator);
// The same for a generator that keeps what it made (a cache): the description is shared, not
// copied, by every scene built from it. Null (with `error`) on failure.
using SharedSceneGenerator = std::function<std::shared_ptr<const nlohmann::json>(
    const nlohmann::json& args, const std::string& contentDir, std::string& error)>;
void registerSharedSceneGenerator(const std::string& kind, SharedSceneGenerator generator);

struct SceneScope;
class SceneResolver;

class SceneBuilder {
public:
    SceneBuilder(Engine& engine, std::string fileLabel, std::string contentDir);
    ~SceneBuilder();
    // Creates the objects of `doc` as roots and wires them. On failure nothing is left behind and
    // errors() says what went wrong, each message naming the file and the field path.
    bool build(const nlohmann::json& doc, std::vector<std::unique_ptr<GameObject>>& roots);
    const std::vector<std::string>& errors() const { return m_errors; }

private:
    struct Layers;
    // The stages of one object: an include or generate node is replaced by the description it stands
    // for (its overrides kept as a layer on top), then the object, its ids, components and children.
    std::unique_ptr<GameObject> buildObject(const nlohmann::json& node, GameObject* parent, SceneScope* scope,
                                            Layers& layers, const std::string& path, int depth);
    bool describe(const nlohmann::json& node, const std::string& path, std::shared_ptr<const nlohmann::json>& description);
    bool includeFile(const nlohmann::json& file, const std::string& path, std::shared_ptr<const nlohmann::json>& description);
    bool generate(const nlohmann::json& node, const std::string& path, std::shared_ptr<const nlohmann::json>& description);
    std::unique_ptr<GameObject> buildPlain(const nlohmann::json& node, GameObject* parent, SceneScope* scope,
                                           const Layers& layers, const std::string& path, int depth);
    void readHeader(GameObject& obj, const nlohmann::json& node, const Layers& layers, const std::string& here);
    void nameObject(GameObject& obj, const nlohmann::json& node, SceneScope* scope, const Layers& layers,
                    const std::string& here);
    void addComponent(GameObject& obj, const nlohmann::json& desc, SceneScope* scope, const std::string& cpath);
    void addChildren(GameObject& obj, const nlohmann::json& children, SceneScope* scope, const std::string& here,
                     int depth);
    void fail(const std::string& path, const std::string& message);

    Engine& m_engine;
    std::string m_file;
    std::string m_contentDir;
    std::vector<std::string> m_errors;
    std::unique_ptr<SceneResolver> m_resolver;
};

// The bytes of a regular file; nullopt for anything else (missing, a folder, a FIFO that would block).
std::optional<std::string> readRegularFile(const std::string& path);
// Reads and parses a JSON file; on failure an error line naming the file, and nullopt.
std::optional<nlohmann::json> readJsonFile(const std::string& path);

} // namespace kb
