#include "Download.h"

#include "DownloadBackend.h"

#include "engine/core/Assert.h"

#include <mutex>

namespace kb {

namespace {

std::mutex g_defaultsMutex;
DownloadOptions g_defaults;

const DownloadResult& emptyResult() {
    static const DownloadResult r{false, 0, {}, "nothing was downloaded"};
    return r;
}
const DownloadResult& unfinishedResult() {
    static const DownloadResult r{false, 0, {}, "the download has not finished"};
    return r;
}

} // namespace

Download::Download(std::string url) : Download(std::move(url), defaults()) {}

Download::Download(std::string url, const DownloadOptions& options) : m_job(std::make_shared<Job>()) {
    m_job->url = std::move(url);
    m_job->options = options;
    if (options.offline) m_job->finish({false, 0, {}, "downloads are switched off"});
    else download::start(m_job);
}

Download::Download(Download&& other) noexcept : m_job(std::move(other.m_job)) {}

Download& Download::operator=(Download&& other) noexcept {
    if (this != &other) {
        cancel();
        m_job = std::move(other.m_job);
    }
    return *this;
}

Download::~Download() { cancel(); }

bool Download::isDone() const { return !m_job || m_job->done.load(std::memory_order_acquire); }

const DownloadResult& Download::result() const {
    if (!m_job) return emptyResult();
    KB_ASSERT(isDone(), "Download::result() read before isDone()");
    return isDone() ? m_job->result : unfinishedResult();
}

void Download::cancel() {
    if (!m_job || isDone() || m_job->cancelled.exchange(true)) return;
    download::cancel(*m_job);
}

const std::string& Download::url() const {
    static const std::string none;
    return m_job ? m_job->url : none;
}

DownloadOptions Download::defaults() {
    std::lock_guard lock(g_defaultsMutex);
    return g_defaults;
}

void Download::setDefaults(const DownloadOptions& options) {
    std::lock_guard lock(g_defaultsMutex);
    g_defaults = options;
}

size_t Download::runningWorkers() { return download::running(); }

} // namespace kb
