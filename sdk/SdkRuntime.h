#pragma once
// One installation of the SDK stand-ins: the worker thread their events are raised on, the queue
// that hands those events to the main thread, the simulated ad network, the push service and the
// app services. installSdk() creates it and adds an engine system that, once a frame in the
// platform-events phase, advances the network, waits for the worker, polls the push inbox and
// drains the queue — so every SDK handler runs there, on the main thread. The installation ends
// with the engine (or when another one is installed).
#include "SdkConfig.h"

#include <cstdint>
#include <memory>

namespace kb {
class Engine;
}

namespace kb::sdk {

class MainThreadQueue;
class SdkWorker;
class SimulatedAdNetwork;
class PushService;
class AppServicesHost;
class RewardBasedVideoAd;

class SdkRuntime {
  public:
    explicit SdkRuntime(SdkConfig config);
    ~SdkRuntime();
    SdkRuntime(const SdkRuntime&) = delete;
    SdkRuntime& operator=(const SdkRuntime&) = delete;

    // The installed runtime, or null.
    static SdkRuntime* current();
    // Tells installations apart: objects made under one are ignored by another. 0 with none.
    static uint64_t currentGeneration();
    uint64_t generation() const { return m_generation; }

    const SdkConfig& config() const { return m_config; }
    MainThreadQueue& mainQueue() { return *m_queue; }
    SdkWorker& worker() { return *m_worker; }
    SimulatedAdNetwork& ads() { return *m_ads; }
    PushService& push() { return *m_push; }
    AppServicesHost& appServices() { return *m_app; }
    const std::shared_ptr<RewardBasedVideoAd>& rewardBasedVideo() const { return m_rewarded; }

    // One frame of SDK work, on the main thread: `dt` unscaled seconds have passed.
    void pumpFrame(double dt, int64_t frame);
    // Waits until the worker has raised what it was given and the main thread has handled it;
    // for tests that raise events from threads of their own.
    void settle();

  private:
    SdkConfig m_config;
    uint64_t m_generation;
    std::unique_ptr<MainThreadQueue> m_queue;
    std::unique_ptr<SdkWorker> m_worker;
    std::unique_ptr<SimulatedAdNetwork> m_ads;
    std::unique_ptr<PushService> m_push;
    std::unique_ptr<AppServicesHost> m_app;
    std::shared_ptr<RewardBasedVideoAd> m_rewarded;
};

// Installs the stand-ins for `engine` (call on the main thread) and returns the runtime.
SdkRuntime& installSdk(Engine& engine, SdkConfig config);

} // namespace kb::sdk
