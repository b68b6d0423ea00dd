/*
 * Loads a small scene in which the Screen object shows an image fetched from a local HTTP server
 * and Cube shows one read from the content folder, then compares the textures on their renderers.
 * SetUp gives the server its routes and writes the images, load builds the scene for a given url
 * and image path, and runUntilFinished steps frames until both are applied. The server counts
 * requests and hang-ups and the log keeps the warnings, so the tests can also check how often
 * something happened. Download limits are engine defaults, so a test that needs a long wait
 * changes them before it loads the scene.
 */
#include "DecorFixture.h"
#include "LocalHttpServer.h"
#include "PngWriter.h"
#include "tests/support/Waiting.h"

#include "engine/platform/Download.h"
#include "engine/platform/ImageDecode.h"
#include "game/decor/Rendeingonline.h"

#include <filesystem>
#include <fstream>
#include <iterator>

using namespace kb;
using namespace kb::test;
using namespace std::chrono_literals;

namespace {

class LoaderTest : public DecorFixture {
protected:
    void SetUp() override {
        DecorFixture::SetUp();
        ASSERT_TRUE(server.running());
        DownloadOptions o;
        o.connectTimeout = 2000ms;
        // The row for /hang ends only when this limit runs out, so it is short. Tests that need
        // the download to stay open raise it to 600 s.
        o.totalTimeout = 400ms;
        Download::defaults(eng()) = o;

        served = patternPixels(6, 4);
        server.route("/photo.png", {200, encodePng(6, 4, served), false, ""});
        server.route("/garbage", {200, "<html>a web page, not an image</html>", false, ""});
        server.route("/hang", {200, "", true, ""});
        // The body is a valid PNG, so only the 404 status can be the reason when it is not shown.
        server.route("/gone", {404, encodePng(6, 4, served), false, ""});

        // The image the game ships, copied into this test's content folder.
        std::ifstream in(std::filesystem::path(KB_CONTENT_DIR) / "textures/parking-sign.png", std::ios::binary);
        shippedBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_FALSE(shippedBytes.empty());
        m_content.write("textures/parking-sign.png", std::string(shippedBytes.begin(), shippedBytes.end()));
        // The signature bytes are right and the rest is not, so a check of the signature alone
        // would accept this file.
        m_content.write("textures/broken.png", "\x89PNG\r\n\x1a\n and then nothing useful");
        // The expected pixels come from decoding the same bytes that were written to the content
        // folder, so replacing the shipped image needs no change here.
        ASSERT_TRUE(decodeImage(shippedBytes.data(), shippedBytes.size(), shipped, "the shipped image"));
    }

    // Both arguments are pasted into the JSON unescaped, so they must not contain quotes or
    // backslashes. Bystander is there to show that a renderer the component does not refer to
    // keeps its texture.
    void load(const std::string& url, const std::string& imageTA = "textures/parking-sign.png") {
        loadOnly(R"({"objects": [
            {"name": "Screen", "components": [{"type": "MeshRenderer"},
                {"type": "Rendeingonline", "fields": {"url": ")" + url + R"(", "imageTA": ")" + imageTA +
                 R"(", "Newwcube": "#cube"}}]},
            {"name": "Cube", "id": "cube", "components": [{"type": "MeshRenderer"}]},
            {"name": "Bystander", "components": [{"type": "MeshRenderer", "fields": {"mainTexture": "wood"}}]}]})");
    }
    game::Rendeingonline* loader() { return eng().findObjectOfType<game::Rendeingonline>(); }
    MeshRenderer* renderer(const std::string& name) { return eng().find(name)->get<MeshRenderer>(); }
    // Steps frames until the loader has applied both images.
    bool runUntilFinished() {
        // loader() is dereferenced at each check, so the scene must hold the component for as long
        // as this polls.
        return pollUntil([&] { return loader()->finished(); }, [&] { eng().step(); });
    }
    // Compares size and content, so two separate textures with equal pixels match. A renderer
    // without a texture gives false instead of a null access.
    static bool samePixels(const Texture* a, const Texture& b) {
        return a && a->width == b.width && a->height == b.height && a->rgba == b.rgba;
    }

    LocalHttpServer server;
    std::vector<uint8_t> served;
    std::vector<uint8_t> shippedBytes;
    Texture shipped;
};

TEST_F(LoaderTest, TheShippedImageAlwaysArrivesTheDownloadedOneOnlyWhenItIsAnImage) {
    const std::string closed = "http://127.0.0.1:" + std::to_string(LocalHttpServer::closedPort()) + "/photo.png";
    struct Row {
        const char* what;
        std::string url;
        bool downloadedShown; // false: the missing-image texture instead
        const char* warning;  // the start of the warning line, when one is expected
    };
    const Row rows[] = {
        {"a PNG", server.url("/photo.png"), true, nullptr},
        {"a web page", server.url("/garbage"), false, "warning: cannot decode the download of"},
        {"a silent server, past the timeout", server.url("/hang"), false, "warning: Rendeingonline: downloading"},
        {"an unreachable address", closed, false, "warning: Rendeingonline: downloading"},
        {"an error status, whatever its body", server.url("/gone"), false, "warning: Rendeingonline: downloading"},
    };
    Texture servedTexture;
    servedTexture.width = 6;
    servedTexture.height = 4;
    servedTexture.rgba = served;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Each row expects exactly one warning or none, so lines from the row before must go.
        m_log.clear();
        load(r.url);
        ASSERT_TRUE(runUntilFinished());
        Texture* own = renderer("Screen")->mainTexture;
        // The downloaded texture can only be compared by its pixels, while the fallback must be
        // the very texture the assets hand out, hence the pointer comparison.
        if (r.downloadedShown) EXPECT_TRUE(samePixels(own, servedTexture));
        else EXPECT_EQ(own, missingImageTexture(eng().assets()));
        EXPECT_TRUE(samePixels(renderer("Cube")->mainTexture, shipped)) << "the shipped image, at its own 16x16";
        EXPECT_NE(renderer("Cube")->mainTexture, own);
        EXPECT_EQ(renderer("Bystander")->mainTexture, eng().assets().texture("wood")) << "others keep theirs";
        if (r.warning) EXPECT_EQ(m_log.countStartingWith(r.warning), 1) << ::testing::PrintToString(m_log.lines());
        else EXPECT_EQ(m_log.countStartingWith("warning:"), 0) << ::testing::PrintToString(m_log.lines());
    }
}

TEST_F(LoaderTest, NothingIsAppliedWhileTheDownloadIsStillRunning) {
    Download::defaults(eng()).totalTimeout = 600s;
    load(server.url("/hang"));
    // Waits until the server has seen the request. Without this the 30 frames below might pass
    // before the transfer began and would prove nothing about waiting for it.
    ASSERT_TRUE(pollUntil([&] { return server.requests("/hang") == 1; }, [&] { eng().step(); }));
    eng().stepFrames(30);
    EXPECT_FALSE(loader()->finished());
    EXPECT_EQ(renderer("Screen")->mainTexture, nullptr);
    EXPECT_EQ(renderer("Cube")->mainTexture, nullptr) << "the shipped image waits for the download to end";
}

TEST_F(LoaderTest, DestroyedWhileWaitingItAppliesNothingAndLetsTheDownloadGo) {
    Download::defaults(eng()).totalTimeout = 600s;
    load(server.url("/hang"));
    ASSERT_TRUE(pollUntil([&] { return server.requests("/hang") == 1; }, [&] { eng().step(); }));
    // A raw pointer would dangle after the destroy, while the Ref can still be tested and then
    // reads as empty.
    Ref<GameObject> screen(eng().find("Screen"));
    eng().destroy(screen.get());
    eng().step();
    EXPECT_FALSE(screen);
    // With the limit at 600 s, a prompt end of the worker has to come from the destroy and not
    // from a timeout.
    EXPECT_TRUE(pollUntil([] { return Download::runningWorkers() == 0; }));
    EXPECT_TRUE(pollUntil([&] { return server.clientsThatHungUp() == 1; })) << "the transfer was cancelled";
    eng().stepFrames(5);
    EXPECT_EQ(renderer("Cube")->mainTexture, nullptr);
}

TEST_F(LoaderTest, ItRunsOncePerSceneStart) {
    load(server.url("/photo.png"));
    ASSERT_TRUE(runUntilFinished());
    // The same pointer ten frames later shows that no second texture was made and applied.
    Texture* first = renderer("Cube")->mainTexture;
    eng().stepFrames(10);
    EXPECT_EQ(server.requests("/photo.png"), 1);
    EXPECT_EQ(renderer("Cube")->mainTexture, first);
    load(server.url("/photo.png"));
    ASSERT_TRUE(runUntilFinished());
    EXPECT_EQ(server.requests("/photo.png"), 2) << "a new start of the scene downloads again";
}

TEST_F(LoaderTest, ABrokenShippedImageLeavesTheMissingPatternAtFourByFour) {
    load(server.url("/photo.png"), "textures/broken.png");
    ASSERT_TRUE(runUntilFinished());
    Texture expected;
    fillMissingImage(expected, 4, 4);
    EXPECT_TRUE(samePixels(renderer("Cube")->mainTexture, expected));
    EXPECT_EQ(m_log.countStartingWith("warning: cannot decode the shipped image textures/broken.png"), 1);
}

TEST_F(LoaderTest, MissingRenderersAreReportedAndTheRestStillHappens) {
    // The object has neither a renderer nor a Newwcube reference, so both images lack a target,
    // and the component must still reach finished().
    loadOnly(R"({"objects": [
        {"name": "Bare", "components": [{"type": "Rendeingonline", "fields": {"url": ")" + server.url("/photo.png") +
             R"(", "imageTA": "textures/parking-sign.png"}}]}]})");
    ASSERT_TRUE(runUntilFinished());
    EXPECT_EQ(m_log.countStartingWith("warning: Rendeingonline: 'Bare' has no MeshRenderer"), 1);
    EXPECT_EQ(m_log.countStartingWith("warning: Rendeingonline: 'Bare' has no Newwcube"), 1);
}

} // namespace
