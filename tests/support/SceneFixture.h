/*
 * Gives a test its own temporary folder and an engine that reads from it. SetUp builds the engine;
 * writeScene then puts JSON under scenes/ for loading by name. A derived SetUp has to call this
 * one first, because the engine exists only from then on.
 */
#pragma once
// A headless engine over a scratch content folder: write scene files, load them,
// step frames, read the log.
#include "engine/core/Api.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace kb::test {

class ScratchDir {
public:
    ScratchDir() {
        // mkdtemp replaces the six X's in place, so it needs a writable string.
        std::string tmpl = (std::filesystem::temp_directory_path() / "kerbloom-test-XXXXXX").string();
        char* made = mkdtemp(tmpl.data());
        m_path = made ? made : tmpl;
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    const std::string& path() const { return m_path; }
    std::string file(const std::string& rel) const { return m_path + "/" + rel; }
    void write(const std::string& rel, const std::string& text) const {
        auto p = std::filesystem::path(m_path) / rel;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }

private:
    std::string m_path;
};

class SceneFixture : public ::testing::Test {
protected:
    void SetUp() override { makeEngine(m_content.path()); }
    void makeEngine(const std::string& contentDir) {
        // The old engine goes before the new one is built, so the fixture never holds two.
        m_engine.reset();
        EngineConfig cfg;
        cfg.contentDir = contentDir;
        m_engine = std::make_unique<Engine>(cfg);
    }
    void writeScene(const std::string& name, const std::string& json) { m_content.write("scenes/" + name + ".json", json); }
    Engine& eng() { return *m_engine; }

    // Destruction runs in reverse order: the engine, then the log capture, then the folder.
    ScratchDir m_content;
    LogCapture m_log;
    std::unique_ptr<Engine> m_engine;
};

} // namespace kb::test
