#pragma once
// The shared core of one mobile ad object (a banner view, an interstitial, the rewarded video):
// its identity, its events and the network it was made for. The front objects own it; the network
// and queued events hold only weak references, so an event for an ad that is gone, or was
// destroyed, is dropped on arrival. The unit holds its network weakly too: it talks to that one
// network only (never to another engine's), and to none once its SDK installation has ended.
#include "AdTypes.h"
#include "Event.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace kb::sdk {

class SimulatedAdNetwork;

enum class AdEventKind { Loaded, FailedToLoad, Opening, Started, Rewarded, Closed, LeftApplication };
const char* adEventKindName(AdEventKind k);

// What an event carries besides its kind.
struct AdEventPayload {
    std::string message; // FailedToLoad
    Reward reward;       // Rewarded
};

class AdUnit {
  public:
    AdUnit(std::weak_ptr<SimulatedAdNetwork> network, AdFormat format, std::string unitId, AdSize size = {},
           AdPosition position = AdPosition::Top);
    // The network of the SDK installed in the engine running on this thread (none without one):
    // where a new ad object goes.
    static std::weak_ptr<SimulatedAdNetwork> currentNetwork();
    AdUnit(const AdUnit&) = delete;
    AdUnit& operator=(const AdUnit&) = delete;

    uint64_t id() const { return m_id; }
    AdFormat format() const { return m_format; }
    const std::string& unitId() const { return m_unitId; }
    AdSize size() const { return m_size; }
    AdPosition position() const { return m_position; }
    // The network the unit was made for, while its SDK installation lasts.
    std::shared_ptr<SimulatedAdNetwork> network() const { return m_network.lock(); }
    bool destroyed() const { return m_destroyed.load(); }
    void markDestroyed() { m_destroyed.store(true); }

    // Main thread: hands the event to the handlers, unless the unit has been destroyed.
    void dispatch(AdEventKind kind, const AdEventPayload& payload);

    Event<AdEventArgs> loaded, opening, started, closed, leftApplication;
    Event<AdFailedToLoadEventArgs> failedToLoad;
    Event<Reward> rewarded;

  private:
    std::weak_ptr<SimulatedAdNetwork> m_network;
    uint64_t m_id;
    AdFormat m_format;
    std::string m_unitId;
    AdSize m_size;
    AdPosition m_position;
    std::atomic<bool> m_destroyed{false};
};

} // namespace kb::sdk
