#pragma once
// What a download backend gives the one Download handle (Download.cpp): it starts a job's transfer
// and ends it early on request; the handle does everything else. The desktop backend is libcurl on
// worker threads (DownloadCurl.cpp), the browser's is its own fetch (DownloadFetch.cpp). Private to
// engine/platform.
#include "Download.h"

#include <atomic>
#include <memory>
#include <string>

namespace kb {

struct Download::Job {
    std::string url;
    DownloadOptions options;
    // Set by cancel(); the transfer ends as soon as the backend sees it.
    std::atomic<bool> cancelled{false};
    // Written by the backend, then `done` is released; read by the game only after acquiring it.
    std::atomic<bool> done{false};
    DownloadResult result;
    // The backend's own handle for the transfer in flight (the browser's fetch), if it needs one.
    void* transfer = nullptr;

    // The backend's last word on the job: the result, then `done`.
    void finish(DownloadResult r) {
        result = std::move(r);
        done.store(true, std::memory_order_release);
    }
};

namespace download {
// Begins the transfer of `job` (online, options set); it ends with job->finish(), now or later.
void start(const std::shared_ptr<Download::Job>& job);
// `job` is not done and `cancelled` has just been set: end the transfer early if the backend has to
// be told (a worker that polls the flag needs nothing more).
void cancel(Download::Job& job);
// Transfers that have not finished yet, over the whole process.
size_t running();
} // namespace download

} // namespace kb
