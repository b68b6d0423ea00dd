/*
 * Gives each ad object its identity and carries network events to its handlers. The constructor
 * takes the network weakly and draws a fresh id, and dispatch turns an event kind plus payload
 * into a call on the matching event member.
 */
#include "AdUnit.h"

#include "SdkRuntime.h"
#include "SimulatedAdNetwork.h"

namespace kb::sdk {

namespace {
std::atomic<uint64_t> g_nextAdId{1};
}

const char* adEventKindName(AdEventKind k) {
    switch (k) {
    case AdEventKind::Loaded:
        return "loaded";
    case AdEventKind::FailedToLoad:
        return "failed to load";
    case AdEventKind::Opening:
        return "opening";
    case AdEventKind::Started:
        return "started";
    case AdEventKind::Rewarded:
        return "rewarded";
    case AdEventKind::Closed:
        return "closed";
    case AdEventKind::LeftApplication:
        return "leaving application";
    }
    return "?";
}

AdUnit::AdUnit(std::weak_ptr<SimulatedAdNetwork> network, AdFormat format, std::string unitId, AdSize size,
               AdPosition position)
    : m_network(std::move(network)), m_id(g_nextAdId.fetch_add(1)), m_format(format), m_unitId(std::move(unitId)),
      m_size(size), m_position(position) {}

// Returns an empty weak pointer when no runtime is current, so locking it later yields null
// instead of failing.
std::weak_ptr<SimulatedAdNetwork> AdUnit::currentNetwork() {
    SdkRuntime* rt = SdkRuntime::current();
    return rt ? std::weak_ptr<SimulatedAdNetwork>(rt->adNetwork()) : std::weak_ptr<SimulatedAdNetwork>();
}

void AdUnit::dispatch(AdEventKind kind, const AdEventPayload& payload) {
    // Tested on arrival rather than when queued, so an event already under way is dropped if the
    // unit is destroyed first.
    if (destroyed()) return;
    switch (kind) {
    case AdEventKind::Loaded:
        loaded.raise({});
        break;
    case AdEventKind::FailedToLoad:
        // Only this kind and Rewarded read the payload; the others ignore it.
        failedToLoad.raise({payload.message});
        break;
    case AdEventKind::Opening:
        opening.raise({});
        break;
    case AdEventKind::Started:
        started.raise({});
        break;
    case AdEventKind::Rewarded:
        rewarded.raise(payload.reward);
        break;
    case AdEventKind::Closed:
        closed.raise({});
        break;
    case AdEventKind::LeftApplication:
        leftApplication.raise({});
        break;
    }
}

} // namespace kb::sdk
