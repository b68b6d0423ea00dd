#pragma once
// One installation of the SDK stand-ins in an engine: the worker thread their events are raised on,
// the queue that hands those events to the main thread, the simulated ad network, the push service
// and the app services. installSdk() creates it and adds an engine system that, once a frame in the
// platform-events phase, advances the network, waits for the worker when it has work, polls the
// push inbox and drains the queue — so every SDK handler runs there, on the main thread. The installation ends
// with the engine (or when another one is installed in it). Engines do not share one.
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

    // The runtime installed in `engine`, or null.
    static SdkRuntime* of(Engine& engine);
    // The runtime of the engine running on this thread (Engine::current()), or on one of the SDK's
    // own threads the runtime it works for; null otherwise. What the SDK's static calls (MobileAds,
    // VideoAds, Push, AppServices) and new ad objects talk to.
    static SdkRuntime* current();
    // Marks the calling thread, while it lives, as one of `runtime`'s own (an app-services check):
    // a continuation the game runs there reaches that installation through current().
    class ThreadScope {
      public:
        explicit ThreadScope(SdkRuntime& runtime);
        ~ThreadScope();
        ThreadScope(const ThreadScope&) = delete;
        ThreadScope& operator=(const ThreadScope&) = delete;

      private:
        SdkRuntime* m_previous;
    };
    // Counts the installations in the current engine, from 1; 0 with none.
    static uint64_t currentGeneration();
    uint64_t generation() const { return m_generation; }

    const SdkConfig& config() const { return m_config; }
    MainThreadQueue& mainQueue() { return *m_queue; }
    SdkWorker& worker() { return *m_worker; }
    SimulatedAdNetwork& ads() { return *m_ads; }
    // Ad objects hold the network weakly: one made under this runtime talks to it alone, and does
    // nothing once it is gone.
    const std::shared_ptr<SimulatedAdNetwork>& adNetwork() const { return m_ads; }
    PushService& push() { return *m_push; }
    AppServicesHost& appServices() { return *m_app; }
    const std::shared_ptr<RewardBasedVideoAd>& rewardBasedVideo() const { return m_rewarded; }

    // One frame of SDK work, on the main thread: `dt` unscaled seconds have passed. It waits for
    // the worker only when the worker has something to do; most frames it does not.
    void pumpFrame(double dt, int64_t frame);
    // Frames that waited for the worker so far (for tests and benchmarks).
    int64_t roundTrips() const { return m_roundTrips; }
    // Waits until the worker has raised what it was given and the main thread has handled it;
    // for tests that raise events from threads of their own.
    void settle();

  private:
    friend SdkRuntime& installSdk(Engine& engine, SdkConfig config);
    SdkConfig m_config;
    uint64_t m_generation = 0;
    int64_t m_roundTrips = 0;
    std::unique_ptr<MainThreadQueue> m_queue;
    std::unique_ptr<SdkWorker> m_worker;
    std::shared_ptr<SimulatedAdNetwork> m_ads;
    std::unique_ptr<PushService> m_push;
    std::unique_ptr<AppServicesHost> m_app;
    std::shared_ptr<RewardBasedVideoAd> m_rewarded;
};

// Installs the stand-ins for `engine` (call on the main thread) and returns the runtime.
SdkRuntime& installSdk(Engine& engine, SdkConfig config);

} // namespace kb::sdk
