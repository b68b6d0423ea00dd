#include "LocalHttpServer.h"
#include "PngWriter.h"
#include "tests/support/Waiting.h"

#include "engine/core/Engine.h"
#include "engine/platform/Download.h"

#include <gtest/gtest.h>

using namespace kb;
using namespace kb::test;
using namespace std::chrono_literals;

namespace {

DownloadOptions quick() {
    DownloadOptions o;
    o.connectTimeout = 2000ms;
    o.totalTimeout = 400ms;
    o.maxBytes = 64 * 1024;
    return o;
}

class DownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.running());
        png = encodePng(5, 3, patternPixels(5, 3));
        server.route("/image.png", {200, png, false, ""});
        server.route("/garbage", {200, "this is no picture at all", false, ""});
        server.route("/hang", {200, "", true, ""});
        server.route("/gone", {404, "<html>gone</html>", false, ""});
        server.route("/moved", {302, "", false, "/image.png"});
        server.route("/big", {200, std::string(200 * 1024, 'x'), false, ""});
        server.route("/empty", {200, "", false, ""});
    }
    DownloadResult fetch(const std::string& url, const DownloadOptions& o = quick()) {
        Download d(url, o);
        EXPECT_TRUE(pollUntil([&] { return d.isDone(); })) << url;
        return d.isDone() ? d.result() : DownloadResult{};
    }
    LocalHttpServer server;
    std::string png;
};

struct Case {
    const char* what;
    std::string url; // a path on the local server, or a whole URL
    bool ok;
    long status;
    const char* body;        // expected body; "png" for the served image; nullptr: not checked
    const char* errorPart;   // a part of the error text; "" when ok
};

TEST_F(DownloadTest, OutcomesOfEveryKindOfAnswer) {
    const std::string closed = "http://127.0.0.1:" + std::to_string(LocalHttpServer::closedPort()) + "/x.png";
    const Case cases[] = {
        // A plain image: ok, with the exact bytes.
        {"image", "/image.png", true, 200, "png", ""},
        // Bytes that are no image still download fine; deciding what they are is the decoder's job.
        {"garbage", "/garbage", true, 200, "this is no picture at all", ""},
        // An empty body is a complete, successful download.
        {"empty", "/empty", true, 200, "", ""},
        // Redirects are followed.
        {"redirect", "/moved", true, 200, "png", ""},
        // An error status fails, but keeps the server's page.
        {"not found", "/gone", false, 404, "<html>gone</html>", "HTTP status 404"},
        // A server that never answers ends at the total timeout.
        {"silent server", "/hang", false, 0, "", "Timeout"},
        // A body over the cap fails without keeping a partial body.
        {"too large", "/big", false, 200, "", "larger than the limit of 65536 bytes"},
        // Nobody listening: refused at once.
        {"closed port", closed, false, 0, "", "connect"},
        // Only http and https.
        {"file scheme", "file:///etc/hostname", false, 0, "", "protocol"},
        {"not a URL", "", false, 0, "", "URL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string url = c.url.rfind("/", 0) == 0 ? server.url(c.url) : c.url;
        DownloadResult r = fetch(url);
        EXPECT_EQ(r.ok, c.ok);
        EXPECT_EQ(r.httpStatus, c.status);
        if (c.body) {
            std::string body(r.bytes.begin(), r.bytes.end());
            EXPECT_EQ(body, std::string(c.body) == "png" ? png : std::string(c.body));
        }
        if (c.ok) EXPECT_EQ(r.error, "");
        else EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
    }
}

TEST_F(DownloadTest, OfflineFailsWithoutTouchingTheNetwork) {
    DownloadOptions o = quick();
    o.offline = true;
    DownloadResult r = fetch(server.url("/image.png"), o);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, "downloads are switched off");
    EXPECT_EQ(server.requests("/image.png"), 0);
}

TEST_F(DownloadTest, CancelEndsATransferLongBeforeItsTimeout) {
    DownloadOptions o = quick();
    o.totalTimeout = 600s; // far beyond the wait ceiling: only the cancel can end it in time
    Download d(server.url("/hang"), o);
    ASSERT_TRUE(pollUntil([&] { return server.requests("/hang") == 1; }));
    EXPECT_FALSE(d.isDone());
    d.cancel();
    ASSERT_TRUE(pollUntil([&] { return d.isDone(); }));
    EXPECT_FALSE(d.result().ok);
    EXPECT_EQ(d.result().error, "cancelled");
}

TEST_F(DownloadTest, DroppingTheHandleWhileItRunsStopsTheWorker) {
    DownloadOptions o = quick();
    o.totalTimeout = 600s;
    {
        Download d(server.url("/hang"), o);
        ASSERT_TRUE(pollUntil([&] { return server.requests("/hang") == 1; }));
    }
    EXPECT_TRUE(pollUntil([] { return Download::runningWorkers() == 0; }));
    EXPECT_TRUE(pollUntil([&] { return server.clientsThatHungUp() == 1; }));
}

TEST_F(DownloadTest, MovingAHandleKeepsOneLiveTransferAndReplacingOneCancelsIt) {
    DownloadOptions o = quick();
    o.totalTimeout = 600s;
    Download first(server.url("/hang"), o);
    Download moved(std::move(first));
    EXPECT_TRUE(first.isDone()) << "a moved-from handle is empty";
    EXPECT_EQ(moved.url(), server.url("/hang"));
    ASSERT_TRUE(pollUntil([&] { return server.requests("/hang") == 1; }));
    moved = Download(server.url("/image.png"), o);
    ASSERT_TRUE(pollUntil([&] { return moved.isDone(); }));
    EXPECT_TRUE(moved.result().ok);
    EXPECT_TRUE(pollUntil([&] { return server.clientsThatHungUp() == 1; })) << "the replaced transfer was cancelled";
}

TEST_F(DownloadTest, AnEmptyHandleIsDoneAndFailed) {
    Download d;
    EXPECT_TRUE(d.isDone());
    EXPECT_FALSE(d.result().ok);
    EXPECT_FALSE(d.result().error.empty());
    EXPECT_EQ(d.url(), "");
}

TEST_F(DownloadTest, TheEnginesDefaultsApplyToDownloadsStartedWithoutOptions) {
    Engine engine;
    DownloadOptions o = quick();
    o.maxBytes = 10;
    Download::defaults(engine) = o;
    Download d(engine, server.url("/image.png"));
    ASSERT_TRUE(pollUntil([&] { return d.isDone(); }));
    EXPECT_FALSE(d.result().ok);
    EXPECT_NE(d.result().error.find("larger than the limit of 10 bytes"), std::string::npos) << d.result().error;
}

TEST_F(DownloadTest, ZeroTimeoutsStillEndASilentTransfer) {
    // libcurl reads 0 as "no timeout"; a zero here must not turn into a transfer that never ends.
    DownloadOptions o = quick();
    o.connectTimeout = 0ms;
    o.totalTimeout = 0ms;
    DownloadResult r = fetch(server.url("/hang"), o);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.error.find("Timeout"), std::string::npos) << r.error;
}

} // namespace
