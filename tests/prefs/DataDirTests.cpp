// Where the data folder is when the command line names none.
#include "engine/core/Log.h"
#include "engine/prefs/DataDir.h"
#include "tests/support/SceneFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>

using namespace kb;
using namespace kb::test;

namespace {

// Sets or clears an environment variable for one scope.
class EnvVar {
public:
    EnvVar(const char* name, std::optional<std::string> value) : m_name(name) {
        // Copied at once, because a later setenv or unsetenv may invalidate the pointer getenv
        // returned.
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~EnvVar() {
        // An empty old value is put back as empty, and a variable that was unset is unset again;
        // the optional keeps the two apart.
        if (m_old) ::setenv(m_name, m_old->c_str(), 1);
        else ::unsetenv(m_name);
    }
    EnvVar(const EnvVar&) = delete;
    EnvVar& operator=(const EnvVar&) = delete;

private:
    // Held as a pointer, so the name must outlive this object; the tests pass string literals.
    const char* m_name;
    std::optional<std::string> m_old;
};

TEST(DataDir, FollowsXdgDataHomeThenTheHomeFolder) {
    ScratchDir scratch;
    const std::string xdg = scratch.file("xdg"), home = scratch.file("home");
    struct Case {
        const char* what;
        std::optional<std::string> xdgValue;
        std::string expected;
    };
    const Case cases[] = {
        {"XDG_DATA_HOME set", xdg, xdg + "/kerbloom"},
        {"XDG_DATA_HOME unset", std::nullopt, home + "/.local/share/kerbloom"},
        {"XDG_DATA_HOME empty", std::string(), home + "/.local/share/kerbloom"},
        {"XDG_DATA_HOME relative, which the XDG rules say to ignore", std::string("rel/dir"),
         home + "/.local/share/kerbloom"},
    };
    // Set for the whole loop, so the cases that fall back to the home folder create theirs inside
    // the scratch folder.
    EnvVar homeVar("HOME", home);
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Rebuilt for each case and undone at the end of its pass, so no case sees the value of
        // the one before.
        EnvVar xdgVar("XDG_DATA_HOME", c.xdgValue);
        LogCapture log;
        EXPECT_EQ(defaultDataDir(), c.expected);
        EXPECT_TRUE(std::filesystem::is_directory(c.expected)); // made, parents included
        EXPECT_TRUE(log.lines().empty());
    }
}

TEST(DataDir, AFolderThatCannotBeMadeIsLoggedAndStillReturned) {
    ScratchDir scratch;
    // A regular file where a parent folder is needed makes creating "kerbloom" below it fail with
    // ENOTDIR, the reason in the expected log line.
    scratch.write("blocker", "a file");
    EnvVar xdgVar("XDG_DATA_HOME", scratch.file("blocker"));
    LogCapture log;
    EXPECT_EQ(defaultDataDir(), scratch.file("blocker") + "/kerbloom");
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"error: cannot create the data folder " +
                                                     scratch.file("blocker") + "/kerbloom (Not a directory)"}));
}

} // namespace
