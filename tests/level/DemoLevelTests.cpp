// The demo scene: one level copied from its template at 0.6 scale, the chosen car on it, and the
// level number stepped without rebuilding.
#include "LevelFixture.h"

#include "game/level/DemoLevel.h"

using namespace kb;
using namespace kb::test;

namespace {

// Runs the "Demo" scene with a stored level and car and compares what stands in it with the store.
// The stored number and its text follow each press at once, while the level object on show changes
// only with a restart, so the first case looks the component up again after one.
class Demo : public LevelFixture {
protected:
    game::DemoLevel* demo() {
        auto* d = eng().findObjectOfType<game::DemoLevel>();
        // EXPECT, not ASSERT: a fatal assertion needs a function that returns void.
        EXPECT_NE(d, nullptr);
        return d;
    }
};

TEST_F(Demo, ShowsACopyOfTheTemplateAtTheLevelNumberAndStepsTheNumberWithoutRebuilding) {
    visit(3, 1, {}, "Demo");
    game::DemoLevel* d = demo();
    ASSERT_TRUE(d->LevelObj);
    EXPECT_EQ(d->LevelObj->name(), "Level 3");
    EXPECT_TRUE(d->LevelObj->activeInHierarchy());
    EXPECT_EQ(d->LevelObj->transform().localScale(), (Vec3{0.6f, 0.6f, 0.6f}));
    EXPECT_EQ(d->LevelObj->transform().position(), (Vec3{0, 0, 0}));
    // The template is read at index 3, the level number itself with nothing subtracted.
    EXPECT_FALSE(d->AllLevels[3]->activeSelf()) << "the template stays as it was";
    EXPECT_EQ(d->LevelObj->parent(), nullptr);
    EXPECT_EQ(d->Levelno->text, "3");
    ASSERT_TRUE(d->PlayerCar);
    EXPECT_EQ(d->PlayerCar->get<vehicle::CarController>()->spec, 1);
    Vec3 spawn = d->SpwnPoint->transform().position(), at = d->PlayerCar->transform().position();
    EXPECT_NEAR(at.x, spawn.x, 1e-3);
    EXPECT_NEAR(at.z, spawn.z, 1e-3);
    EXPECT_NEAR(at.y, spawn.y + 1, 0.01) << "the car goes up, the spawn point stays";

    ASSERT_TRUE(EventSystem::pressKey(eng(), "pageup"));
    EXPECT_EQ(store().getInt("level"), 4);
    EXPECT_EQ(d->Levelno->text, "4");
    EXPECT_EQ(d->LevelObj->name(), "Level 3") << "the new number waits for the next start";
    ASSERT_TRUE(press("Minus"));
    ASSERT_TRUE(press("Plus"));
    ASSERT_TRUE(press("Plus"));
    // From 4 the three presses give 3, 4 and 5, so both buttons step by one from the stored
    // number.
    EXPECT_EQ(store().getInt("level"), 5);
    ASSERT_TRUE(press("DemoUI/Restart"));
    eng().stepFrames(2);
    EXPECT_EQ(scene(), "Demo");
    EXPECT_EQ(demo()->LevelObj->name(), "Level 5");
    ASSERT_TRUE(press("DemoUI/Menu"));
    ASSERT_TRUE(stepUntilScene("MainMenu", 3));
}

TEST_F(Demo, OutsideItsListsItShowsTheFirstTemplateAndCarZeroWithALineEach) {
    visit(0, 9, {}, "Demo");
    game::DemoLevel* d = demo();
    ASSERT_TRUE(d->LevelObj);
    EXPECT_EQ(d->LevelObj->name(), "Level 1");
    EXPECT_EQ(d->PlayerCar->get<vehicle::CarController>()->spec, 0);
    // One line is for level 0 and one for car 9, so neither fallback hides the other.
    EXPECT_EQ(m_log.countStartingWith("DemoLevel: "), 2);
    EXPECT_EQ(d->Levelno->text, "0") << "the text shows the stored number";
}

} // namespace
