// Whole flows of the real game that once left the player stuck: a garage opened by a deep link on a
// fresh install, before anything had written the current level.
#include "RealGameFixture.h"

#include "game/selection/CharacterSelector.h"
#include "sdk/PushMessage.h"
#include "sdk/PushService.h"

using namespace kb;
using namespace kb::test;

namespace {

class GameFlows : public RealGameFixture {};

TEST_F(GameFlows, AFreshInstallOpenedOnTheGarageByADeepLinkStartsLevelOne) {
    struct Row {
        const char* how;
        bool inApp; // an in-app "car" click loads the garage at once; an opened notification only stores the flag
    };
    for (const Row& r : {Row{"opened notification, then the splash routes", false}, Row{"in-app click", true}}) {
        SCOPED_TRACE(r.how);
        TearDown();
        SetUp();
        if (!r.inApp) store().setInt(state::kCarOff, state::kDeepLinkPending);
        ASSERT_TRUE(eng().loadSceneNow(std::string(state::kSplash)));
        eng().step();
        if (r.inApp) {
            sdk::PushMessage click;
            click.kind = sdk::PushMessageKind::InApp;
            click.click = "car";
            m_sdk->push().deliver(click);
        }
        ASSERT_TRUE(stepUntil([&] { return scene() == state::kCarSelection; }, 400));
        eng().step();
        ASSERT_FALSE(store().hasKey(state::kLevel)) << "nothing has written the level yet";
        ASSERT_TRUE(pressBoundTo("NextRace"));
        ASSERT_TRUE(stepUntil([&] { return scene() == "GamePlay 2"; }, 3)) << "level 1's scene";
        eng().step();
        EXPECT_EQ(store().getInt(state::kLevel), 1);
        game::finishscript* l = levelController();
        ASSERT_NE(l, nullptr);
        ASSERT_NE(l->LevelObj.get(), nullptr);
        EXPECT_EQ(l->LevelObj->name(), "Level 1");
        EXPECT_TRUE(pressBoundTo("pause")) << "the level takes presses";
        EXPECT_EQ(m_log.countStartingWith("error:"), 0);
    }
}

} // namespace
