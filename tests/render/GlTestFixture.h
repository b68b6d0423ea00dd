#pragma once
// A windowed engine for render tests: SDL's offscreen driver (EGL on Mesa, no display needed),
// a hidden 1280x720 window, frames stepped by a clock the test owns, and the frame read back.
#include "RenderTestSupport.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/DesktopPlatform.h"
#include "engine/render/Camera.h"
#include "engine/render/Mat4.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/gl/GlRenderer.h"
#include "engine/ui/EventSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace kb::test {

class GlSceneTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Always offscreen: no window pops up and the images do not depend on a desktop.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        registerUiTypes();
        registerRenderTypes();
        registerAudioTypes();
    }

    void TearDown() override {
        platform.reset();
        engine.reset();
    }
    Engine& eng() { return *engine; }

    // Starts the engine on `scene` (from the game's content folder) in a hidden window.
    void open(const std::string& scene, int w = 1280, int h = 720, bool audio = false, bool desktopGL = false) {
        EngineConfig cfg;
        cfg.contentDir = KB_CONTENT_DIR;
        cfg.headless = false;
        engine = std::make_unique<Engine>(cfg);
        ASSERT_TRUE(engine->loadSceneNow(scene)) << scene;
        DesktopOptions o;
        o.width = w;
        o.height = h;
        o.hidden = true;
        o.audio = audio;
        o.desktopGL = desktopGL;
        o.vsync = false;
        o.paced = false;
        o.clock = [this] { return clockSeconds; };
        std::string error;
        platform = DesktopPlatform::create(*engine, o, error);
        ASSERT_TRUE(platform) << error;
    }

    // Steps `frames` frames of 1/60 s and reads the last one back.
    RgbaImage frame(int frames = 2) {
        for (int i = 0; i < frames; ++i) {
            clockSeconds += 1.0 / 60.0;
            platform->runFrame(*engine);
        }
        RgbaImage img;
        int w = 0, h = 0;
        EXPECT_TRUE(platform->readFrame(img.rgba, w, h));
        img.width = w;
        img.height = h;
        return img;
    }

    // Where a world point shows in the image (origin top-left), seen by the object "Camera".
    Vec2 project(Vec3 world) {
        GameObject* camObj = find("Camera");
        auto* cam = camObj->get<Camera>();
        float w = static_cast<float>(platform->drawableWidth()), h = static_cast<float>(platform->drawableHeight());
        Mat4 vp = Mat4::perspective(cam->fov, w / h, cam->near, cam->far) *
                  Mat4::view(camObj->transform().position(), camObj->transform().rotation());
        Vec3 ndc = vp.transformPoint(world);
        return {(ndc.x + 1) * 0.5f * w, (1 - ndc.y) * 0.5f * h};
    }

    void save(const RgbaImage& img, const std::string& name) { EXPECT_TRUE(img.save(artefactPath(name))); }

    // Any object of the scene by name, active or not (Engine::find sees active ones only).
    GameObject* find(const std::string& name) {
        std::function<GameObject*(GameObject&)> walk = [&](GameObject& o) -> GameObject* {
            if (o.name() == name) return &o;
            for (size_t i = 0; i < o.childCount(); ++i)
                if (GameObject* f = walk(*o.child(i))) return f;
            return nullptr;
        };
        for (auto& r : engine->roots())
            if (GameObject* f = walk(*r)) return f;
        ADD_FAILURE() << "no object named " << name;
        return nullptr;
    }

    double clockSeconds = 0;
    LogCapture log;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<DesktopPlatform> platform;
};

} // namespace kb::test
