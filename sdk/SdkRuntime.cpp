#include "SdkRuntime.h"

#include "AndroidBridge.h"
#include "AppServicesHost.h"
#include "MainThreadQueue.h"
#include "PushService.h"
#include "RewardBasedVideoAd.h"
#include "SdkWorker.h"
#include "SimulatedAdNetwork.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace kb::sdk {

namespace {
// The installation an SDK thread of this thread works for (see ThreadScope).
thread_local SdkRuntime* t_serving = nullptr;

// Which installation an engine has now, and how many it has had.
struct Installed {
    SdkRuntime* runtime = nullptr;
    uint64_t count = 0;
};

// The runtime's seat in the frame.
class SdkSystem final : public EngineSystem {
  public:
    SdkSystem(Engine& engine, std::unique_ptr<SdkRuntime> runtime)
        : m_engine(engine), m_runtime(std::move(runtime)) {}
    ~SdkSystem() override {
        auto& installed = m_engine.context<Installed>();
        if (installed.runtime == m_runtime.get()) installed.runtime = nullptr;
        m_runtime.reset();
    }
    void platformEvents() override {
        // A later installation took over; this one stays quiet until the engine ends.
        if (m_engine.context<Installed>().runtime != m_runtime.get()) return;
        m_runtime->pumpFrame(m_engine.unscaledDeltaTime(), m_engine.frameCount());
    }

  private:
    Engine& m_engine;
    std::unique_ptr<SdkRuntime> m_runtime;
};
} // namespace

SdkRuntime::SdkRuntime(SdkConfig config) : m_config(std::move(config)) {
    m_queue = std::make_unique<MainThreadQueue>();
    m_worker = std::make_unique<SdkWorker>(m_config.workerMode);
    m_ads = std::make_shared<SimulatedAdNetwork>(m_config, *m_worker, *m_queue);
    m_push = std::make_unique<PushService>(m_config, *m_worker, *m_queue);
    m_app = std::make_unique<AppServicesHost>(m_config, *this);
    m_rewarded = std::make_shared<RewardBasedVideoAd>(m_ads);
    m_ads->attach(m_rewarded->unit());
}

SdkRuntime::~SdkRuntime() {
    // Checks and the worker end first, while everything they may ask this runtime for still exists.
    m_app->shutdown();
    m_worker->fence();
    m_worker.reset();
    m_app.reset();
    m_rewarded.reset();
    m_push.reset();
    m_ads.reset();
    m_queue.reset();
}

SdkRuntime* SdkRuntime::of(Engine& engine) {
    const auto* installed = engine.findContext<Installed>();
    return installed ? installed->runtime : nullptr;
}

SdkRuntime* SdkRuntime::current() {
    if (t_serving) return t_serving;
    Engine* e = Engine::current();
    return e ? of(*e) : nullptr;
}

SdkRuntime::ThreadScope::ThreadScope(SdkRuntime& runtime) : m_previous(t_serving) { t_serving = &runtime; }
SdkRuntime::ThreadScope::~ThreadScope() { t_serving = m_previous; }

uint64_t SdkRuntime::currentGeneration() {
    SdkRuntime* rt = current();
    return rt ? rt->generation() : 0;
}

void SdkRuntime::pumpFrame(double dt, int64_t frame) {
    const bool due = m_ads->advance(dt);
    m_app->pump();
    // What the worker raises this frame is handled this frame: headless runs stay exact. The round
    // trip is made only when there is something to wait for: the clock's work, or anything posted
    // since the last one (an ad shown in the last frame, a push registration, a test's events).
    if (due || !m_worker->idle()) {
        m_worker->fence();
        ++m_roundTrips;
    }
    m_push->poll(frame);
    m_queue->drain();
}

void SdkRuntime::settle() {
    m_worker->fence();
    m_queue->drain();
}

SdkRuntime& installSdk(Engine& engine, SdkConfig config) {
    auto& installed = engine.context<Installed>();
    if (installed.runtime) logWarning("sdk: installed again; the earlier installation stops");
    auto runtime = std::make_unique<SdkRuntime>(std::move(config));
    SdkRuntime& rt = *runtime;
    rt.m_generation = ++installed.count;
    installed.runtime = &rt;
    AndroidBridge::clearRecords(engine);
    engine.addSystem(std::make_unique<SdkSystem>(engine, std::move(runtime)));
    return rt;
}

} // namespace kb::sdk
