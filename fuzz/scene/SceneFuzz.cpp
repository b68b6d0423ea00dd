// Scene files under libFuzzer: any bytes as a scene document must either build a scene or fail
// with error lines, never crash, hang or leak, and a failed build must leave nothing behind.
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneFile.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/EventSystem.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {
// A content folder of a few prefabs, so that includes (nested, self-including, broken) are fuzzed too.
const char* const kPrefabs[][2] = {
    {"prefabs/car.json", R"({"object": {"name": "car", "id": "body", "components": [{"type": "Toggle",
        "fields": {"graphic": "#body/wheel"}}], "children": [{"name": "wheel", "id": "w"}]}})"},
    {"prefabs/axle.json", R"({"object": {"include": "prefabs/car.json", "id": "axle", "name": "axle"}})"},
    {"prefabs/self.json", R"({"object": {"include": "prefabs/self.json"}})"},
    {"prefabs/broken.json", R"({"object": )"},
};

struct Setup {
    std::string content;
    Setup() {
        kb::registerUiTypes();
        kb::registerAudioTypes();
        kb::registerRenderTypes();
        // A generator that refuses, and one that echoes its args: both paths of {"generate": ...}.
        kb::registerSceneGenerator("refuse", [](const nlohmann::json&, const std::string&, std::string& error) {
            error = "refused";
            return nlohmann::json();
        });
        kb::registerSceneGenerator("echo", [](const nlohmann::json& args, const std::string&, std::string&) { return args; });
        std::string dir = (std::filesystem::temp_directory_path() / "kerbloom-scene-fuzz-XXXXXX").string();
        if (!mkdtemp(dir.data())) std::abort();
        content = dir;
        for (const auto& [file, text] : kPrefabs) {
            std::filesystem::create_directories((std::filesystem::path(content) / file).parent_path());
            std::ofstream(std::filesystem::path(content) / file) << text;
        }
    }
    ~Setup() {
        std::error_code ec;
        std::filesystem::remove_all(content, ec);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    auto doc = nlohmann::json::parse(data, data + size, nullptr, false);
    if (doc.is_discarded()) return 0;
    kb::EngineConfig cfg;
    cfg.contentDir = setup.content;
    kb::Engine engine(cfg);
    std::vector<std::unique_ptr<kb::GameObject>> roots;
    kb::SceneBuilder builder(engine, "scenes/fuzz.json", cfg.contentDir);
    bool ok = builder.build(doc, roots);
    if (!ok && (!roots.empty() || builder.errors().empty())) std::abort(); // a failure says why and keeps nothing
    if (ok && !builder.errors().empty()) std::abort();
    return 0;
}
