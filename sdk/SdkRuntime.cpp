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

#include <atomic>

namespace kb::sdk {

namespace {
std::atomic<SdkRuntime*> g_current{nullptr};
std::atomic<uint64_t> g_currentGeneration{0};
std::atomic<uint64_t> g_nextGeneration{1};

// The runtime's seat in the frame.
class SdkSystem final : public EngineSystem {
  public:
    SdkSystem(Engine& engine, std::unique_ptr<SdkRuntime> runtime)
        : m_engine(engine), m_runtime(std::move(runtime)) {
        Engine* e = &m_engine;
        AndroidBridge::setClock([e] { return e->unscaledTime(); });
    }
    ~SdkSystem() override {
        if (SdkRuntime::current() == m_runtime.get()) AndroidBridge::setClock(nullptr);
        m_runtime.reset();
    }
    void platformEvents() override {
        // A later installation took over; this one stays quiet until the engine ends.
        if (SdkRuntime::current() != m_runtime.get()) return;
        m_runtime->pumpFrame(m_engine.unscaledDeltaTime(), m_engine.frameCount());
    }

  private:
    Engine& m_engine;
    std::unique_ptr<SdkRuntime> m_runtime;
};
} // namespace

SdkRuntime::SdkRuntime(SdkConfig config)
    : m_config(std::move(config)), m_generation(g_nextGeneration.fetch_add(1)) {
    if (g_current.load()) logWarning("sdk: installed again; the earlier installation stops");
    g_current.store(this);
    g_currentGeneration.store(m_generation);
    m_queue = std::make_unique<MainThreadQueue>();
    m_worker = std::make_unique<SdkWorker>();
    m_ads = std::make_unique<SimulatedAdNetwork>(m_config, *m_worker, *m_queue);
    m_push = std::make_unique<PushService>(m_config, *m_worker, *m_queue);
    m_app = std::make_unique<AppServicesHost>(m_config);
    m_rewarded = std::make_shared<RewardBasedVideoAd>();
    m_ads->attach(m_rewarded->unit());
    AndroidBridge::clearRecords();
}

SdkRuntime::~SdkRuntime() {
    // Checks and the worker end first, while everything they may ask this runtime for still exists.
    m_app->shutdown();
    m_worker->fence();
    m_worker.reset();
    m_app.reset();
    SdkRuntime* self = this;
    if (g_current.compare_exchange_strong(self, nullptr)) g_currentGeneration.store(0);
    m_rewarded.reset();
    m_push.reset();
    m_ads.reset();
    m_queue.reset();
}

SdkRuntime* SdkRuntime::current() { return g_current.load(); }
uint64_t SdkRuntime::currentGeneration() { return g_currentGeneration.load(); }

void SdkRuntime::pumpFrame(double dt, int64_t frame) {
    m_ads->advance(dt);
    // What the worker raises this frame is handled this frame: headless runs stay exact.
    m_worker->fence();
    m_push->poll(frame);
    m_queue->drain();
}

void SdkRuntime::settle() {
    m_worker->fence();
    m_queue->drain();
}

SdkRuntime& installSdk(Engine& engine, SdkConfig config) {
    auto runtime = std::make_unique<SdkRuntime>(std::move(config));
    SdkRuntime& rt = *runtime;
    engine.addSystem(std::make_unique<SdkSystem>(engine, std::move(runtime)));
    return rt;
}

} // namespace kb::sdk
