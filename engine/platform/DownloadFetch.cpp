// Download in the browser build: the browser's own HTTP stack (emscripten_fetch over XHR) instead
// of libcurl, which has no sockets to use in a page. Same contract as the libcurl backend
// (DownloadCurl.cpp), with what a page cannot change:
// - Callbacks arrive on the main thread between frames, so isDone() turns true at a frame's start,
//   never in the middle of one; no worker thread is involved.
// - Only the total timeout exists (XHR has no separate connect timeout).
// - The size cap is applied to the finished body: the browser holds a larger one in memory until
//   then (the total timeout still ends an endless one).
// - A cross-origin server that sends no CORS headers is refused by the browser; that, like a
//   network failure, arrives as status 0.
#include "DownloadBackend.h"

#include <emscripten/fetch.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

namespace kb {

namespace {

using Job = Download::Job;

std::atomic<size_t> g_inFlight{0};

void finish(Job& job, DownloadResult r) {
    job.transfer = nullptr;
    job.finish(std::move(r));
}

// Both callbacks end the transfer: the fetch's user data (a reference on the job) is released here.
void onFinished(emscripten_fetch_t* fetch, bool success) {
    auto* ref = static_cast<std::shared_ptr<Job>*>(fetch->userData);
    std::shared_ptr<Job> job = std::move(*ref);
    delete ref;
    // Cancelled: cancel() is closing this fetch right now, which is what called us.
    bool closing = job->cancelled.load();

    DownloadResult r;
    if (closing) {
        r.error = "cancelled";
    } else {
        r.httpStatus = fetch->status;
        std::vector<uint8_t> body;
        if (fetch->data && fetch->numBytes > 0) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(fetch->data);
            body.assign(bytes, bytes + fetch->numBytes);
        }
        if (body.size() > job->options.maxBytes) {
            r.error = "the response is larger than the limit of " + std::to_string(job->options.maxBytes) + " bytes";
        } else if (success) {
            r.ok = true;
            r.bytes = std::move(body);
        } else if (fetch->status == 0) {
            r.error = "the browser could not fetch it (no connection, a timeout, or a cross-origin server that allows no "
                      "access)";
        } else {
            r.error = "the server answered with HTTP status " + std::to_string(fetch->status);
            r.bytes = std::move(body);
        }
    }
    finish(*job, std::move(r));
    g_inFlight.fetch_sub(1);
    if (!closing) emscripten_fetch_close(fetch);
}

void onSuccess(emscripten_fetch_t* fetch) { onFinished(fetch, true); }
void onError(emscripten_fetch_t* fetch) { onFinished(fetch, false); }

bool isHttp(const std::string& url) { return url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0; }

} // namespace

void download::start(const std::shared_ptr<Job>& job) {
    if (!isHttp(job->url)) return finish(*job, {false, 0, {}, "only http and https addresses can be downloaded"});

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strcpy(attr.requestMethod, "GET");
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = static_cast<unsigned long>(std::max<long long>(1, job->options.totalTimeout.count()));
    attr.onsuccess = &onSuccess;
    attr.onerror = &onError;
    attr.userData = new std::shared_ptr<Job>(job);
    g_inFlight.fetch_add(1);
    job->transfer = emscripten_fetch(&attr, job->url.c_str());
}

void download::cancel(Job& job) {
    if (!job.transfer) return;
    // Closing a fetch in flight runs its error callback at once, which records "cancelled".
    emscripten_fetch_close(static_cast<emscripten_fetch_t*>(job.transfer));
}

size_t download::running() { return g_inFlight.load(); }

} // namespace kb
