#pragma once
// Downloading a resource by URL (http and https only) on a worker thread, with libcurl.
//
// The game starts a Download and polls isDone() once a frame; nothing of the game runs on the
// worker, and the worker touches nothing but its own job. Dropping or cancelling the handle while
// the transfer runs is safe: the worker notices within a fraction of a second, and the job's memory
// lives until both sides have let go of it. Workers still running when the process exits are
// cancelled and joined then.
//
// Both timeouts are always set (libcurl's own defaults are a 300 s connect and no total limit), and
// the body is capped, so a silent or endless server ends the download instead of hanging it.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kb {

class Engine;

struct DownloadOptions {
    std::chrono::milliseconds connectTimeout{5000};
    std::chrono::milliseconds totalTimeout{15000};
    size_t maxBytes = size_t{8} << 20;
    // No network at all: every download fails at once (headless runs that must not reach out).
    bool offline = false;
};

struct DownloadResult {
    // A complete body with an HTTP status of 200 to 299.
    bool ok = false;
    // The server's status, or 0 when none arrived.
    long httpStatus = 0;
    // The body. Kept when the server answered with an error status (it is the server's error page);
    // empty when the transfer itself failed, timed out, was cancelled or went over the size cap.
    std::vector<uint8_t> bytes;
    // Empty when ok; otherwise one line saying what went wrong.
    std::string error;
};

class Download {
public:
    // An empty handle: done, not ok.
    Download() = default;
    // Starts downloading `url` at once, with the options of `engine` (defaults()).
    Download(Engine& engine, std::string url);
    Download(std::string url, const DownloadOptions& options);
    Download(Download&& other) noexcept;
    Download& operator=(Download&& other) noexcept;
    Download(const Download&) = delete;
    Download& operator=(const Download&) = delete;
    // Cancels a transfer still running; never waits for it.
    ~Download();

    // True once result() holds the final outcome; never goes back to false.
    bool isDone() const;
    // The outcome. Only meaningful once isDone(); before that it is a failure saying so.
    const DownloadResult& result() const;
    // Ends the transfer early; the result then says "cancelled". No effect once done.
    void cancel();
    const std::string& url() const;

    // What `Download(engine, url)` uses: each engine's own, so the app (or a test) chooses once for
    // every download of its engine.
    static DownloadOptions& defaults(Engine& engine);
    // Transfers that have not finished yet, over the whole process. The workers are the process's:
    // they outlive the handles that started them (dropping a download never waits for it) and are
    // joined when the process ends.
    static size_t runningWorkers();

    struct Job;

private:
    std::shared_ptr<Job> m_job;
};

} // namespace kb
