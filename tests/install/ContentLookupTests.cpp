// Where the game looks for its content: the folder --content names, else the installed
// share/kerbloom/content beside the executable's bin/, else content/ beside the executable.
#include "app/GameSetup.h"
#include "tests/support/SceneFixture.h"

#include <gtest/gtest.h>

using namespace kb;
using namespace kb::test;

namespace {

// Paths are kept relative because each case gets its own scratch root, which the loop puts in
// front of them.
struct LookupCase {
    const char* what;
    std::vector<std::string> scenesIn; // folders (under the scratch root) that hold scenes/
    std::string exe;                   // the executable, under the scratch root
    std::string contentOption;         // --content, under the scratch root; empty: not given
    std::string found;                 // the folder chosen, under the scratch root; empty: none
    std::vector<std::string> searched; // every folder looked in, under the scratch root
};

// Candidates come from the executable's path: for usr/bin/kerbloom, one folder up plus
// share/kerbloom/content gives usr/share/kerbloom/content, then usr/bin/content beside it. A given
// --content replaces both, so a mistyped one fails rather than falling back to the installed
// content.
TEST(ContentLookup, FirstFolderWithScenesWinsAndEveryFolderSearchedIsNamed) {
    const LookupCase cases[] = {
        {"installed: <prefix>/bin beside <prefix>/share", {"usr/share/kerbloom/content"}, "usr/bin/kerbloom", "",
         "usr/share/kerbloom/content", {"usr/share/kerbloom/content", "usr/bin/content"}},
        {"Debian's /usr/games finds the same share folder", {"usr/share/kerbloom/content"}, "usr/games/kerbloom", "",
         "usr/share/kerbloom/content", {"usr/share/kerbloom/content", "usr/games/content"}},
        {"the build folder: its content/ link", {"build/content"}, "build/kerbloom", "", "build/content",
         {"share/kerbloom/content", "build/content"}},
        {"the installed content comes before a content/ beside the executable",
         {"opt/share/kerbloom/content", "opt/bin/content"}, "opt/bin/kerbloom", "", "opt/share/kerbloom/content",
         {"opt/share/kerbloom/content", "opt/bin/content"}},
        {"--content wins over an installed content", {"usr/share/kerbloom/content", "mine"}, "usr/bin/kerbloom",
         "mine", "mine", {"mine"}},
        {"--content naming a folder without scenes is not passed over", {"usr/share/kerbloom/content"},
         "usr/bin/kerbloom", "typo", "", {"typo"}},
        {"a copy of the executable alone finds nothing", {}, "elsewhere/kerbloom", "", "",
         {"share/kerbloom/content", "elsewhere/content"}},
    };
    for (const LookupCase& c : cases) {
        // A fresh root per case, so scenes written for one row can't be found by a later one.
        ScratchDir root;
        for (const auto& dir : c.scenesIn) root.write(dir + "/scenes/MainMenu.scene", "{}");
        app::Options options;
        // Set only when the row gives one, so that the other rows exercise the search around the
        // executable.
        if (!c.contentOption.empty()) options.contentDir = root.file(c.contentOption);

        app::ContentLookup r = app::findContent(options, root.file(c.exe));

        std::vector<std::string> searched;
        for (const auto& dir : c.searched) searched.push_back(root.file(dir));
        // Compared as whole strings in search order, so a path left as usr/bin/../share would
        // fail. The list does not stop at the hit: the first row finds the share folder and still
        // expects usr/bin/content after it.
        EXPECT_EQ(r.searched, searched) << c.what;
        EXPECT_EQ(r.dir, c.found.empty() ? std::string() : root.file(c.found)) << c.what;
        if (c.found.empty()) {
            EXPECT_EQ(r.error.find('\n'), std::string::npos) << c.what << ": one line";
            // rfind with position 0 can match only at the start, so this checks the message's
            // prefix.
            EXPECT_EQ(r.error.rfind("the game's content is missing: no scenes in ", 0), 0u) << c.what << ": " << r.error;
            for (const auto& dir : searched) EXPECT_NE(r.error.find(dir), std::string::npos) << c.what << ": " << r.error;
        } else {
            // A miss on the way to a hit is no error: the build folder case looks in
            // share/kerbloom/content first and finds nothing there.
            EXPECT_EQ(r.error, "") << c.what;
        }
    }
}

// With neither an option nor an executable path there is no folder to derive, so the list stays
// empty and the message has to name the option instead.
TEST(ContentLookup, AnUnknownExecutableAsksForContent) {
    app::ContentLookup r = app::findContent(app::Options{}, "");
    EXPECT_TRUE(r.dir.empty());
    EXPECT_TRUE(r.searched.empty());
    EXPECT_NE(r.error.find("--content DIR"), std::string::npos) << r.error;
}

TEST(ContentLookup, ThisProcessIsFoundThroughProc) {
    const std::string exe = app::executablePath();
    ASSERT_FALSE(exe.empty());
    // Tied to the name of this test's own binary; renaming that target means changing the string
    // here.
    EXPECT_EQ(std::filesystem::path(exe).filename(), "kb_install_tests");
}

} // namespace
