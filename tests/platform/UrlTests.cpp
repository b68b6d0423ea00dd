/*
 * Checks that opened addresses are recorded in order, passed to an installed handler and reported
 * in the log when that handler refuses them. The fixture builds a new Engine for each test, and
 * every call goes through it.
 */
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/platform/Url.h"

#include <gtest/gtest.h>

namespace kb {
namespace {

class UrlTest : public ::testing::Test {
protected:
    Engine& eng() { return m_engine; }
    Engine m_engine;
};

TEST_F(UrlTest, HeadlessOpeningOnlyRecordsInOrder) {
    openURL(eng(), "https://example.com/a");
    openURL(eng(), "https://example.com/b");
    EXPECT_EQ(openedURLs(eng()), (std::vector<std::string>{"https://example.com/a", "https://example.com/b"}));
    clearOpenedURLs(eng());
    EXPECT_TRUE(openedURLs(eng()).empty());
}

TEST_F(UrlTest, TheInstalledHandlerOpensAndAFailureIsAWarning) {
    std::vector<std::string> handled;
    // Returning false is how a handler reports failure; here any address with "bad" in it fails,
    // so one of the two opens below must warn.
    setUrlHandler(eng(), [&](const std::string& u) {
        handled.push_back(u);
        return u.find("bad") == std::string::npos;
    });
    LogCapture log;
    openURL(eng(), "https://good.example");
    openURL(eng(), "https://bad.example");
    EXPECT_EQ(handled.size(), 2u);
    EXPECT_EQ(openedURLs(eng()).size(), 2u) << "failed opens are recorded too";
    EXPECT_TRUE(log.contains("warning: could not open the address https://bad.example"));
    EXPECT_EQ(log.countStartingWith("warning:"), 1);
}

TEST_F(UrlTest, AHandlerMayOpenAnotherAddressWithoutDeadlock) {
    // Calls back into openURL() while the outer call is still running, so a plain mutex held
    // across the handler would hang here.
    setUrlHandler(eng(), [this](const std::string& u) {
        if (u == "https://first.example") openURL(eng(), "https://second.example");
        return true;
    });
    openURL(eng(), "https://first.example");
    EXPECT_EQ(openedURLs(eng()), (std::vector<std::string>{"https://first.example", "https://second.example"}));
}

} // namespace
} // namespace kb
