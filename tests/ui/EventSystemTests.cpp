// The one path every press takes: which button a key reaches when panels lie over one another, and
// when a scene that is being left stops taking presses.
#include "tests/core/Recorder.h"
#include "tests/support/SceneFixture.h"

#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"

using namespace kb;
using namespace kb::test;

namespace {

// A button named `name` that says `name` when pressed, with `key` as its hotkey; `rect` is its
// RectTransform's fields.
std::string button(const std::string& name, const std::string& key, const std::string& rect = R"({"size":[120,60]})") {
    return R"({"name":")" + name + R"(","components":[{"type":"RectTransform","fields":)" + rect +
           R"(},{"type":"Image"},{"type":"Button","fields":{"hotkey":")" + key +
           R"(","onClick":[{"target":"#rec","method":"say","arg":")" + name + R"("}]}}]})";
}
const std::string kStretch = R"({"anchorMin":[0,0],"anchorMax":[1,1],"size":[0,0]})";

// A screen with a pause button, a dialog (a full-screen dim and its own buttons), a small notice
// with an image that covers only part of the screen, and a second canvas drawn above the first.
class Keys : public SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        registerUiTypes();
        registerRecorder();
        writeScene("Screen", R"({"objects":[
            {"name":"Listener","id":"rec","components":[{"type":"Recorder","fields":{"label":"ui"}}]},
            {"name":"Canvas","components":[{"type":"Canvas"}],"children":[
                {"name":"Hud","components":[{"type":"RectTransform","fields":)" + kStretch + R"(}],"children":[)" +
                   button("Pause", "escape", R"({"anchorMin":[1,1],"anchorMax":[1,1],"size":[80,80]})") + "," +
                   button("Camera", "c") + R"(]},
                {"name":"Notice","active":false,"components":[{"type":"RectTransform","fields":{"size":[600,100]}},{"type":"Image"}]},
                {"name":"Dialog","active":false,"components":[{"type":"RectTransform","fields":)" + kStretch + R"(}],"children":[
                    {"name":"Dim","components":[{"type":"RectTransform","fields":)" + kStretch + R"(},{"type":"Image"}]},)" +
                    button("Close", "x") + "," + button("Okay", "return") + R"(]}]},
            {"name":"Top","components":[{"type":"Canvas","fields":{"sortOrder":5}}],"children":[)" +
                button("Help", "h") + R"(]},
            )" + button("Hidden", "q") + R"(]})");
        writeScene("Next", R"({"objects":[{"name":"Listener","id":"rec","components":[{"type":"Recorder"}]}]})");
        ASSERT_TRUE(eng().loadSceneNow("Screen"));
        eng().step();
    }
    void show(const char* name, bool on) {
        for (auto& root : eng().roots())
            if (root->name() == "Canvas")
                for (size_t i = 0; i < root->childCount(); ++i)
                    if (root->child(i)->name() == name) root->child(i)->setActive(on);
    }
    bool pressed(const std::string& name) { return m_log.contains("ui.say " + name); }
};

TEST_F(Keys, AKeyPressesTheButtonItBelongsTo) {
    EXPECT_TRUE(EventSystem::pressKey(eng(), "escape"));
    EXPECT_TRUE(pressed("Pause"));
    EXPECT_EQ(EventSystem::currentSelected(eng()), eng().find("Pause"));
    EXPECT_FALSE(EventSystem::pressKey(eng(), "z")) << "no button has it";
}

TEST_F(Keys, ADialogOverTheScreenTakesTheKeysOfEverythingUnderIt) {
    show("Dialog", true);
    struct Row {
        const char* key;
        const char* by; // the button that takes it; nullptr: none
    };
    const Row rows[] = {
        {"escape", nullptr}, // the pause button lies under the dialog's dim
        {"c", nullptr},      // and so does every other button of the screen
        {"x", "Close"},      // the dialog's own
        {"h", "Help"},       // a canvas drawn above the dialog
        {"q", "Hidden"},     // not drawn at all: nothing lies over it
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        m_log.clear();
        EXPECT_EQ(EventSystem::pressKey(eng(), r.key), r.by != nullptr);
        EXPECT_EQ(m_log.countStartingWith("ui.say"), r.by ? 1 : 0);
        if (r.by) {
            EXPECT_TRUE(pressed(r.by));
        }
    }
    show("Dialog", false);
    EXPECT_TRUE(EventSystem::pressKey(eng(), "escape")) << "closed, it gives the keys back";
}

TEST_F(Keys, ReturnPressesTheSelectionOnlyWhenNothingCoversIt) {
    EventSystem::setSelected(eng(), eng().find("Camera"));
    EXPECT_TRUE(EventSystem::pressKey(eng(), "return"));
    EXPECT_TRUE(pressed("Camera"));
    show("Dialog", true);
    m_log.clear();
    EXPECT_TRUE(EventSystem::pressKey(eng(), "return"));
    EXPECT_FALSE(pressed("Camera")) << "the selection lies under the dialog";
    EXPECT_TRUE(pressed("Okay")) << "the dialog's own return button takes the key";
}

TEST_F(Keys, APanelOverPartOfTheScreenLeavesTheRestItsKeys) {
    show("Notice", true);
    EXPECT_TRUE(EventSystem::pressKey(eng(), "escape"));
    EXPECT_TRUE(pressed("Pause"));
}

TEST_F(Keys, OnceASceneChangeIsAskedForTheLeavingScenesButtonsTakeNothing) {
    for (bool async : {false, true}) {
        SCOPED_TRACE(async ? "asynchronous" : "plain");
        eng().stepFrames(2); // the change of the row before is made
        ASSERT_FALSE(eng().sceneChangePending());
        ASSERT_TRUE(eng().loadSceneNow("Screen"));
        eng().step();
        GameObject* camera = eng().find("Camera");
        ASSERT_NE(camera, nullptr);
        async ? eng().loadSceneAsync("Next") : eng().loadScene("Next");
        ASSERT_TRUE(eng().sceneChangePending());
        m_log.clear();
        EXPECT_FALSE(EventSystem::click(*camera));
        EXPECT_FALSE(EventSystem::pressKey(eng(), "escape"));
        EXPECT_FALSE(EventSystem::pressKey(eng(), "q"));
        EXPECT_EQ(m_log.countStartingWith("ui.say"), 0);
    }
}

TEST_F(Keys, WhatSurvivesSceneLoadsStillTakesPressesDuringAChange) {
    GameObject* help = eng().find("Help");
    ASSERT_NE(help, nullptr);
    eng().dontDestroyOnLoad(help->parent());
    eng().dontDestroyOnLoad(eng().find("Listener"));
    eng().loadSceneAsync("Next");
    EXPECT_TRUE(EventSystem::click(*help));
    EXPECT_TRUE(pressed("Help"));
    EXPECT_FALSE(EventSystem::click(*eng().find("Camera")));
}

TEST_F(Keys, ALoadThatFailsLeavesTheSceneTakingPresses) {
    writeScene("Broken", R"({"objects":[{"name":"x","components":[{"type":"NoSuchType"}]}]})");
    eng().loadSceneAsync("Broken");
    ASSERT_TRUE(eng().sceneChangePending());
    eng().stepFrames(2);
    EXPECT_EQ(eng().activeSceneName(), "Screen");
    EXPECT_FALSE(eng().sceneChangePending());
    EXPECT_TRUE(EventSystem::pressKey(eng(), "escape"));
}

} // namespace
