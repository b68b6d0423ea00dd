#include "engine/core/Log.h"
#include "engine/platform/Url.h"

#include <gtest/gtest.h>

namespace kb {
namespace {

class UrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        clearOpenedURLs();
        setUrlHandler(nullptr);
    }
    void TearDown() override { setUrlHandler(nullptr); }
};

TEST_F(UrlTest, HeadlessOpeningOnlyRecordsInOrder) {
    openURL("https://example.com/a");
    openURL("https://example.com/b");
    EXPECT_EQ(openedURLs(), (std::vector<std::string>{"https://example.com/a", "https://example.com/b"}));
    clearOpenedURLs();
    EXPECT_TRUE(openedURLs().empty());
}

TEST_F(UrlTest, TheInstalledHandlerOpensAndAFailureIsAWarning) {
    std::vector<std::string> handled;
    setUrlHandler([&](const std::string& u) {
        handled.push_back(u);
        return u.find("bad") == std::string::npos;
    });
    LogCapture log;
    openURL("https://good.example");
    openURL("https://bad.example");
    EXPECT_EQ(handled.size(), 2u);
    EXPECT_EQ(openedURLs().size(), 2u) << "failed opens are recorded too";
    EXPECT_TRUE(log.contains("warning: could not open the address https://bad.example"));
    EXPECT_EQ(log.countStartingWith("warning:"), 1);
}

TEST_F(UrlTest, AHandlerMayOpenAnotherAddressWithoutDeadlock) {
    setUrlHandler([](const std::string& u) {
        if (u == "https://first.example") openURL("https://second.example");
        return true;
    });
    openURL("https://first.example");
    EXPECT_EQ(openedURLs(), (std::vector<std::string>{"https://first.example", "https://second.example"}));
}

} // namespace
} // namespace kb
