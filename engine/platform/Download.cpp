/*
 * Gives the caller a handle on one job that the backend fills in. Construction either finishes the
 * job on the spot or passes it to download::start; the caller then polls isDone() and reads
 * result(). A handle without a job, default-made or moved from, counts as done and failed.
 */
#include "Download.h"

#include "DownloadBackend.h"

#include "engine/core/Assert.h"
#include "engine/core/Engine.h"

namespace kb {

namespace {

const DownloadResult& emptyResult() {
    static const DownloadResult r{false, 0, {}, "nothing was downloaded"};
    return r;
}
const DownloadResult& unfinishedResult() {
    static const DownloadResult r{false, 0, {}, "the download has not finished"};
    return r;
}

} // namespace

Download::Download(Engine& engine, std::string url) : Download(std::move(url), defaults(engine)) {}

Download::Download(std::string url, const DownloadOptions& options) : m_job(std::make_shared<Job>()) {
    m_job->url = std::move(url);
    m_job->options = options;
    if (options.offline) m_job->finish({false, 0, {}, "downloads are switched off"});
    else download::start(m_job);
}

Download::Download(Download&& other) noexcept : m_job(std::move(other.m_job)) {}

Download& Download::operator=(Download&& other) noexcept {
    if (this != &other) {
        // Replacing the pointer alone would not set the old job's cancelled flag, so this comes
        // first.
        cancel();
        m_job = std::move(other.m_job);
    }
    return *this;
}

Download::~Download() { cancel(); }

// The acquire pairs with the release in Job::finish, so a caller that sees true also sees the
// whole result.
bool Download::isDone() const { return !m_job || m_job->done.load(std::memory_order_acquire); }

const DownloadResult& Download::result() const {
    if (!m_job) return emptyResult();
    KB_ASSERT(isDone(), "Download::result() read before isDone()");
    return isDone() ? m_job->result : unfinishedResult();
}

void Download::cancel() {
    // The exchange lets only the first call through, so the backend is told at most once per job.
    if (!m_job || isDone() || m_job->cancelled.exchange(true)) return;
    download::cancel(*m_job);
}

const std::string& Download::url() const {
    static const std::string none;
    return m_job ? m_job->url : none;
}

DownloadOptions& Download::defaults(Engine& engine) { return engine.context<DownloadOptions>(); }

size_t Download::runningWorkers() { return download::running(); }

} // namespace kb
