// The desktop download backend: libcurl, one worker thread per transfer. A worker polls the job's
// cancel flag (in libcurl's progress and body callbacks) and touches nothing but its job.
//
// libcurl is loaded when the first download starts, not with the game: it brings three dozen
// libraries of its own (TLS, Kerberos, LDAP, ...), which cost every start about ten milliseconds
// and six megabytes before main() even runs, and most sessions download nothing.
#include "DownloadBackend.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>

namespace kb {

namespace {

using Job = Download::Job;

// The few calls of libcurl used here, looked up in the library once.
struct CurlCalls {
    CURLcode (*globalInit)(long) = nullptr;
    CURL* (*easyInit)() = nullptr;
    CURLcode (*easySetopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easyPerform)(CURL*) = nullptr;
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...) = nullptr;
    void (*easyCleanup)(CURL*) = nullptr;
    const char* (*easyStrerror)(CURLcode) = nullptr;
    std::string missing; // why there are none
};

const CurlCalls& curl() {
    static const CurlCalls calls = [] {
        CurlCalls c;
        // Kept loaded for the rest of the process (its transfer threads may still run at exit).
        void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* why = dlerror();
            c.missing = std::string("libcurl cannot be loaded (") + (why ? why : "libcurl.so.4") + ")";
            return c;
        }
        auto find = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
            if (!fn && c.missing.empty()) c.missing = std::string("libcurl has no ") + name;
        };
        find(c.globalInit, "curl_global_init");
        find(c.easyInit, "curl_easy_init");
        find(c.easySetopt, "curl_easy_setopt");
        find(c.easyPerform, "curl_easy_perform");
        find(c.easyGetinfo, "curl_easy_getinfo");
        find(c.easyCleanup, "curl_easy_cleanup");
        find(c.easyStrerror, "curl_easy_strerror");
        return c;
    }();
    return calls;
}

struct Transfer {
    Job* job;
    std::vector<uint8_t> body;
    bool overCap = false;
};

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto& t = *static_cast<Transfer*>(user);
    size_t n = size * count;
    // Returning less than n makes libcurl stop with a write error.
    if (t.job->cancelled.load(std::memory_order_relaxed)) return 0;
    if (t.body.size() + n > t.job->options.maxBytes) {
        t.overCap = true;
        return 0;
    }
    t.body.insert(t.body.end(), data, data + n);
    return n;
}

// libcurl calls this about once a second even while nothing arrives, and more often while data
// flows, which bounds how long a cancelled transfer keeps its worker.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Job*>(user)->cancelled.load(std::memory_order_relaxed) ? 1 : 0;
}

std::string tooLarge(size_t cap) { return "the response is larger than the limit of " + std::to_string(cap) + " bytes"; }

void perform(Job& job, DownloadResult& r) {
    const CurlCalls& c = curl();
    if (!c.missing.empty()) {
        r.error = c.missing;
        return;
    }
    auto curl_easy_setopt = c.easySetopt;
    CURL* h = c.easyInit();
    if (!h) {
        r.error = "libcurl could not start a transfer";
        return;
    }
    Transfer t{&job, {}, false};
    char errorText[CURL_ERROR_SIZE] = {};
    // A zero timeout means "none" to libcurl, so both are kept at 1 ms or more.
    long total = std::max<long>(1, static_cast<long>(job.options.totalTimeout.count()));
    long connect = std::clamp<long>(static_cast<long>(job.options.connectTimeout.count()), 1, total);

    curl_easy_setopt(h, CURLOPT_URL, job.url.c_str());
#if LIBCURL_VERSION_NUM >= 0x075500
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
    curl_easy_setopt(h, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, connect);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, total);
    // Signals would reach the whole process; the threaded resolver needs none.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(job.options.maxBytes));
    curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(h, CURLOPT_USERAGENT, "Kerbloom");
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &onProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &job);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errorText);

    CURLcode code = c.easyPerform(h);
    long status = 0;
    c.easyGetinfo(h, CURLINFO_RESPONSE_CODE, &status);
    c.easyCleanup(h);

    r.httpStatus = status;
    if (job.cancelled.load()) {
        r.error = "cancelled";
    } else if (t.overCap || code == CURLE_FILESIZE_EXCEEDED) {
        r.error = tooLarge(job.options.maxBytes);
    } else if (code != CURLE_OK) {
        r.error = c.easyStrerror(code);
        if (errorText[0] != '\0') r.error += std::string(" (") + errorText + ")";
    } else if (status < 200 || status > 299) {
        r.error = "the server answered with HTTP status " + std::to_string(status);
        r.bytes = std::move(t.body);
    } else {
        r.ok = true;
        r.bytes = std::move(t.body);
    }
}

void runJob(const std::shared_ptr<Job>& job) {
    DownloadResult r;
    perform(*job, r);
    // Last statement of the worker: once it is seen, joining the thread does not wait.
    job->finish(std::move(r));
}

// The transfer threads. They are the process's, not an engine's: libcurl's global set-up is the
// process's own, and a thread outlives the handle that started it (dropping a download never waits
// for it), so they are joined when the process ends.
class Workers {
public:
    // libcurl's global set-up runs before the first worker exists and is registered for exit before
    // this table, so the table (and its joins) goes first.
    Workers() {
        if (curl().globalInit) curl().globalInit(CURL_GLOBAL_DEFAULT);
    }

    void launch(const std::shared_ptr<Job>& job) {
        std::lock_guard lock(m_mutex);
        reapFinished();
        try {
            m_running.push_back({std::thread([job] { runJob(job); }), job});
        } catch (const std::system_error& e) {
            job->finish({false, 0, {}, std::string("cannot start a download thread: ") + e.what()});
        }
    }

    size_t running() {
        std::lock_guard lock(m_mutex);
        return static_cast<size_t>(std::count_if(m_running.begin(), m_running.end(),
                                                 [](const Worker& w) { return !w.job->done.load(); }));
    }

    ~Workers() {
        std::lock_guard lock(m_mutex);
        for (auto& w : m_running) w.job->cancelled.store(true);
        for (auto& w : m_running) w.thread.join();
    }

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<Job> job;
    };

    void reapFinished() {
        std::erase_if(m_running, [](Worker& w) {
            if (!w.job->done.load(std::memory_order_acquire)) return false;
            w.thread.join();
            return true;
        });
    }

    std::mutex m_mutex;
    std::vector<Worker> m_running;
};

Workers& transferThreads() {
    static Workers w;
    return w;
}

} // namespace

void download::start(const std::shared_ptr<Job>& job) { transferThreads().launch(job); }

// The worker sees the flag within about a second (libcurl's progress callback).
void download::cancel(Job&) {}

size_t download::running() { return transferThreads().running(); }

} // namespace kb
