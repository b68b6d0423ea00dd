#pragma once
// A headless engine with every class the decorations' scenes use.
#include "tests/support/SceneFixture.h"

#include "engine/audio/AudioSource.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/EventSystem.h"
#include "game/decor/DecorTypes.h"

namespace kb::test {

class DecorFixture : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        registerUiTypes();
        registerAudioTypes();
        registerRenderTypes();
        game::registerDecorTypes();
    }
    // Writes a one-scene file and loads it; the test fails if it does not load.
    void loadOnly(const std::string& json, const std::string& name = "S") {
        writeScene(name, json);
        ASSERT_TRUE(eng().loadSceneNow(name)) << ::testing::PrintToString(m_log.lines());
    }
};

} // namespace kb::test
