// The GL renderer through the real window path (offscreen): meshes in view, switched-off
// renderers and objects, batching, the mirror, the UI, and a click on a drawn button.
#include "GlTestFixture.h"

#include "engine/render/Camera.h"
#include "engine/render/Mat4.h"
#include "engine/render/PlanarMirror.h"
#include "engine/render/QualityLadder.h"

#include <SDL.h>

namespace kb::test {
namespace {

class RenderScene : public GlSceneTest {
protected:
    // Share of pixels within `r` pixels of `at` that are close to colour (r, g, b).
    double near(const RgbaImage& img, Vec2 at, int radius, uint8_t r, uint8_t g, uint8_t b, int tol = 60) {
        const uint8_t ref[3] = {r, g, b};
        int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
        return 1.0 - img.region(x - radius, y - radius, x + radius, y + radius, ref, tol).fractionDiffering;
    }
    double magenta(const RgbaImage& img) {
        long n = 0;
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x) {
                const uint8_t* p = img.at(x, y);
                if (p[0] > 150 && p[2] > 150 && p[1] < 90) ++n;
            }
        return static_cast<double>(n) / (img.width * img.height);
    }
};

TEST_F(RenderScene, MeshesInViewAreDrawnLitWithSkyAndGround) {
    open("RenderTestMeshes");
    RgbaImage img = frame();
    save(img, "render_meshes.png");
    // Not blank: plenty of distinct colours.
    RegionStats all = img.region(0, 0, img.width, img.height);
    EXPECT_GT(all.meanR + all.meanG + all.meanB, 60);
    // The sky at the top is blue, brighter than the asphalt at the bottom.
    RegionStats sky = img.region(0, 0, img.width, 40);
    RegionStats ground = img.region(0, img.height - 40, img.width, img.height);
    EXPECT_GT(sky.meanB, sky.meanR + 20);
    EXPECT_GT(sky.meanB, ground.meanB);
    EXPECT_LT(std::abs(ground.meanR - ground.meanB), 30) << "asphalt is grey";
    // The barrier's red stripes where the barrier stands.
    Vec2 barrier = project({-4.5f, 0.5f, 2});
    EXPECT_GT(near(img, barrier, 30, 200, 40, 30, 80), 0.1) << "no red barrier at " << barrier.x << "," << barrier.y;
    // The green box, in full green under the sun.
    Vec2 box = project({5.5f, 0.5f, -3.5f});
    EXPECT_GT(near(img, box, 12, 0, 200, 0, 90), 0.5) << "no green box at " << box.x << "," << box.y;
    // The blue sedan in the middle: its boot lid, 1.6 m behind its centre, turned 30 degrees.
    Vec2 car = project({-0.8f, 0.75f, -1.4f});
    RegionStats carArea = img.region(static_cast<int>(car.x) - 20, static_cast<int>(car.y) - 8, static_cast<int>(car.x) + 20,
                                     static_cast<int>(car.y) + 8);
    EXPECT_GT(carArea.meanB, carArea.meanR + 60) << "the car should be blue";
    // Switched-off renderer and inactive object: no magenta anywhere.
    EXPECT_EQ(magenta(img), 0.0);
}

TEST_F(RenderScene, SwitchingRenderersAndObjectsOnAndOffShowsAndHidesThem) {
    open("RenderTestMeshes");
    RgbaImage before = frame();
    EXPECT_EQ(magenta(before), 0.0);
    find("OffBox")->get<MeshRenderer>()->setEnabled(true);
    RgbaImage one = frame();
    double withOne = magenta(one);
    EXPECT_GT(withOne, 0.001) << "the enabled renderer shows";
    find("InactiveBox")->setActive(true);
    RgbaImage two = frame();
    save(two, "render_switched_on.png");
    EXPECT_GT(magenta(two), withOne * 1.3) << "the activated object shows too";
    find("GreenBox")->setActive(false);
    find("OffBox")->get<MeshRenderer>()->setEnabled(false);
    find("InactiveBox")->setActive(false);
    RgbaImage off = frame();
    EXPECT_EQ(magenta(off), 0.0);
    Vec2 box = project({5.5f, 0.5f, -3.5f});
    EXPECT_LT(near(off, box, 12, 0, 200, 0, 90), 0.05) << "the deactivated green box is gone";
}

TEST_F(RenderScene, AColourChangeRepaintsOnlyThatRenderer) {
    open("RenderTestMeshes");
    // The boot lid: the sedan turned 30 degrees, 1.6 m behind its centre.
    Vec2 car = project({-0.8f, 0.75f, -1.4f});
    auto carArea = [&](const RgbaImage& img) {
        return img.region(static_cast<int>(car.x) - 20, static_cast<int>(car.y) - 8, static_cast<int>(car.x) + 20,
                          static_cast<int>(car.y) + 8);
    };
    RegionStats blue = carArea(frame());
    find("Car")->get<MeshRenderer>()->color = {1, 0.85f, 0, 1};
    RgbaImage img = frame();
    save(img, "render_repainted.png");
    RegionStats yellow = carArea(img);
    EXPECT_GT(yellow.meanR, blue.meanR + 50) << "the car's paint is yellow now";
    EXPECT_LT(yellow.meanB, blue.meanB - 30);
    Vec2 barrier = project({-4.5f, 0.5f, 2});
    EXPECT_GT(near(img, barrier, 30, 200, 40, 30, 80), 0.1) << "the barrier keeps its red";
}

TEST_F(RenderScene, ManyObjectsOfOneMeshAreOneDrawCall) {
    open("RenderTestMeshes");
    frame();
    const RenderStats few = platform->renderer()->stats();
    GameObject* barrier = find("Barrier");
    for (int i = 0; i < 300; ++i)
        engine->instantiate(*barrier, {static_cast<float>(i % 20) * 3.2f - 32, 0, static_cast<float>(i / 20) * 2.0f + 8}, Quat{});
    frame();
    const RenderStats many = platform->renderer()->stats();
    EXPECT_EQ(many.instances, few.instances + 300);
    EXPECT_EQ(many.batches, few.batches) << "the copies join the barrier's batch";
    EXPECT_EQ(many.sceneDrawCalls, few.sceneDrawCalls);
    EXPECT_LE(many.drawCalls, 24);
    std::cout << "[ stats    ] draw calls a frame: " << few.drawCalls << " with " << few.instances << " objects, "
              << many.drawCalls << " with " << many.instances << " objects (" << many.batches << " batches)\n";
}

TEST_F(RenderScene, TheSameShadersRunOnDesktopGlCore) {
    open("RenderTestMeshes", 1280, 720, false, true);
    std::string desc = platform->renderer()->description();
    EXPECT_EQ(desc.find("OpenGL ES"), std::string::npos) << desc;
    RgbaImage img = frame();
    save(img, "render_desktop_gl.png");
    RegionStats sky = img.region(0, 0, img.width, 40);
    EXPECT_GT(sky.meanB, sky.meanR + 20);
    Vec2 box = project({5.5f, 0.5f, -3.5f});
    EXPECT_GT(near(img, box, 12, 0, 200, 0, 90), 0.5) << "the green box";
    Vec2 barrier = project({-4.5f, 0.5f, 2});
    EXPECT_GT(near(img, barrier, 30, 200, 40, 30, 80), 0.1) << "the red barrier";
}

TEST_F(RenderScene, EveryQualityRungDrawsTheSameSceneAtTheWindowsSize) {
    // A slow device's rungs: the world at fewer pixels, stretched over the frame, with a smaller
    // shadow map; the mirror and the frame size stay as they are.
    for (const char* scene : {"RenderTestMeshes", "RenderTestMirror"}) {
        open(scene);
        RgbaImage full = frame();
        const auto& rungs = QualityLadder::rungs();
        for (size_t i = 1; i < rungs.size(); ++i) {
            platform->renderer()->setQuality(rungs[i].scale, rungs[i].shadowMapSize);
            EXPECT_EQ(platform->renderer()->shadowMapSize(), rungs[i].shadowMapSize);
            RgbaImage img = frame();
            ASSERT_EQ(img.width, full.width);
            ASSERT_EQ(img.height, full.height);
            if (i + 1 == rungs.size()) save(img, std::string("render_rung_") + scene + ".png");
            // Each band of rows has the full picture's colour, near enough: nothing is left black
            // where the smaller target does not reach.
            for (int band = 0; band < 6; ++band) {
                int y0 = full.height * band / 6, y1 = full.height * (band + 1) / 6;
                RegionStats a = full.region(0, y0, full.width, y1), b = img.region(0, y0, img.width, y1);
                EXPECT_NEAR(b.meanR, a.meanR, 12) << scene << ", rung " << i << ", band " << band;
                EXPECT_NEAR(b.meanG, a.meanG, 12) << scene << ", rung " << i << ", band " << band;
                EXPECT_NEAR(b.meanB, a.meanB, 12) << scene << ", rung " << i << ", band " << band;
            }
        }
        if (std::string(scene) == "RenderTestMeshes") {
            Vec2 box = project({5.5f, 0.5f, -3.5f});
            RgbaImage low = frame();
            EXPECT_GT(near(low, box, 10, 0, 200, 0, 90), 0.4) << "the green box where it is at full size";
        }
        platform->renderer()->setQuality(1.0f, 0);
        RgbaImage back = frame();
        RegionStats a = full.region(0, 0, full.width, full.height), b = back.region(0, 0, back.width, back.height);
        EXPECT_NEAR(b.meanR + b.meanG + b.meanB, a.meanR + a.meanG + a.meanB, 1.0) << scene << ": back at full quality";
        TearDown();
    }
}

TEST_F(RenderScene, AnyWindowSizeWorks) {
    open("RenderTestMeshes", 900, 700);
    RgbaImage img = frame();
    EXPECT_EQ(img.width, 900);
    EXPECT_EQ(img.height, 700);
    RegionStats sky = img.region(0, 0, img.width, 30);
    EXPECT_GT(sky.meanB, sky.meanR + 20);
    save(img, "render_900x700.png");
}

} // namespace
} // namespace kb::test

namespace kb::test {
namespace {

class RenderMirror : public GlSceneTest {
protected:
    // Red around where the red block's mirror image lies in the floor (only the reflection
    // can put red there).
    double redInFloor(const RgbaImage& img) {
        Vec3 block = find("RedBlock")->transform().position();
        float floorY = find("Floor")->transform().position().y;
        Vec2 at = project({block.x, 2 * floorY - block.y, block.z});
        long n = 0, total = 0;
        for (int y = static_cast<int>(at.y) - 12; y < static_cast<int>(at.y) + 12; ++y)
            for (int x = static_cast<int>(at.x) - 12; x < static_cast<int>(at.x) + 12; ++x) {
                const uint8_t* p = img.at(x, y);
                ++total;
                if (p[0] > 90 && p[0] > p[1] * 2 && p[0] > p[2] * 2) ++n;
            }
        return static_cast<double>(n) / static_cast<double>(total);
    }
};

TEST_F(RenderMirror, TheShowroomFloorReflectsWhatIsAboveIt) {
    open("RenderTestMirror");
    RgbaImage img = frame();
    save(img, "render_mirror.png");
    double reflected = redInFloor(img);
    EXPECT_GT(reflected, 0.02) << "the red block's reflection in the floor";
    // The same floor without its mirror: no red there.
    find("Floor")->get<PlanarMirror>()->setEnabled(false);
    RgbaImage plain = frame();
    save(plain, "render_mirror_off.png");
    EXPECT_LT(redInFloor(plain), reflected * 0.1);
}

TEST_F(RenderMirror, TheClipPlaneOffsetLeavesOutWhatIsBelowIt) {
    open("RenderTestMirror");
    double full = [&] { return redInFloor(frame()); }();
    // Raised above the block, the clip plane cuts it out of the reflection.
    find("Floor")->get<PlanarMirror>()->setClipPlaneOffset(3.5f);
    RgbaImage clipped = frame();
    save(clipped, "render_mirror_clipped.png");
    EXPECT_LT(redInFloor(clipped), full * 0.1);
    find("Floor")->get<PlanarMirror>()->setClipPlaneOffset(0.02f);
    EXPECT_NEAR(redInFloor(frame()), full, full * 0.1);
}

} // namespace
} // namespace kb::test

namespace kb::test {
namespace {

class RenderTextures : public GlSceneTest {};

TEST_F(RenderTextures, AMainTextureShowsAndIsUploadedAgainWhenItsVersionChanges) {
    open("RenderTestMeshes");
    Texture* tex = eng().assets().newTexture("test-paint");
    tex->width = tex->height = 4;
    tex->rgba.assign(4 * 4 * 4, 0);
    auto paint = [&](uint8_t r, uint8_t g, uint8_t b) {
        for (size_t i = 0; i < tex->rgba.size(); i += 4) {
            tex->rgba[i] = r;
            tex->rgba[i + 1] = g;
            tex->rgba[i + 2] = b;
            tex->rgba[i + 3] = 255;
        }
    };
    paint(255, 255, 255);
    ++tex->version;
    GameObject* box = find("GreenBox");
    box->get<MeshRenderer>()->color = {1, 1, 1, 1};
    box->get<MeshRenderer>()->mainTexture = tex;
    // The box's top face, in full sun.
    Vec2 at = project({5.5f, 1.0f, -3.5f});
    auto boxColour = [&](const RgbaImage& img) {
        return img.region(static_cast<int>(at.x) - 6, static_cast<int>(at.y) - 3, static_cast<int>(at.x) + 6, static_cast<int>(at.y) + 3);
    };
    RegionStats white = boxColour(frame());
    EXPECT_GT(white.meanR, 150);
    EXPECT_GT(white.meanB, 150);
    paint(255, 0, 0);
    RegionStats stale = boxColour(frame());
    EXPECT_NEAR(stale.meanB, white.meanB, 3) << "same version: the uploaded copy is used";
    ++tex->version;
    RegionStats red = boxColour(frame());
    EXPECT_GT(red.meanR, 150);
    EXPECT_LT(red.meanB, 40) << "a new version is uploaded";
    // A texture whose pixels do not fit its size: one warning, drawn without it.
    tex->rgba.resize(7);
    ++tex->version;
    RegionStats plain = boxColour(frame());
    EXPECT_GT(plain.meanB, 150) << "untextured: the renderer's white";
    frame();
    EXPECT_EQ(log.countStartingWith("warning: the texture 'test-paint'"), 1);
}

} // namespace
} // namespace kb::test
