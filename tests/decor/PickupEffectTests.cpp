/*
 * Checks the pick-up flash on a headless scene: a template object under a car stays hidden but
 * active, while copies made from it show, grow, rise and deactivate themselves. Stepping the
 * engine frame by frame is what moves each copy through its life.
 */
#include "game/decor/DecorTypes.h"
#include "game/decor/PickupEffect.h"
#include "tests/support/SceneFixture.h"

#include "engine/render/MeshRenderer.h"

using namespace kb;
using namespace kb::test;

namespace {

class PickupEffectTest : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        registerRenderTypes();
        game::registerDecorTypes();
        car = eng().createObject("car");
        effect = eng().createObject("EffectPArticle", car);
        effect->add<MeshRenderer>()->mesh = "sphere";
        effect->add<game::PickupEffect>()->lifetime = 0.5f;
        // The first test reads the renderer without stepping again, so the template has to be
        // hidden by the end of this frame.
        eng().step();
    }
    GameObject* car = nullptr;
    GameObject* effect = nullptr;
};

TEST_F(PickupEffectTest, TheTemplateInsideTheCarIsNeverDrawn) {
    EXPECT_FALSE(effect->get<MeshRenderer>()->enabled());
    // Twice the 30-frame lifetime, so a template that aged like a copy would be inactive by now.
    eng().stepFrames(60);
    EXPECT_TRUE(effect->activeSelf()) << "the template stays to be copied";
}

TEST_F(PickupEffectTest, ACopyFlashesAtThePickUpAndThenGoes) {
    GameObject* copy = eng().instantiate(*effect, {0, 0, 0}, Quat{});
    copy->transform().setPosition({5, 0, 3}); // where the coin was
    eng().step();
    EXPECT_TRUE(copy->get<MeshRenderer>()->enabled());
    eng().stepFrames(10);
    EXPECT_TRUE(copy->activeInHierarchy());
    EXPECT_GT(copy->transform().localScale().x, 1.0f) << "it swells";
    EXPECT_GT(copy->transform().position().y, 0.0f) << "and rises";
    EXPECT_NEAR(copy->transform().position().x, 5, 1e-4);
    // 1 + 10 + 25 = 36 frames in total, past the 30 of the lifetime; the earlier check came at
    // frame 11.
    eng().stepFrames(25);
    EXPECT_FALSE(copy->activeSelf()) << "gone after its lifetime (0.5 s = 30 frames)";
}

TEST_F(PickupEffectTest, TheFlashRunsOnRealTimeWhileThePauseHoldsTheGame) {
    GameObject* copy = eng().instantiate(*effect, {1, 0, 1}, Quat{});
    eng().setTimeScale(0);
    // At scale 0 game time stands still, so only real time, 40 frames or about 0.67 s, can use up
    // the 0.5 s.
    eng().stepFrames(40);
    EXPECT_FALSE(copy->activeSelf());
    eng().setTimeScale(1);
}

} // namespace
