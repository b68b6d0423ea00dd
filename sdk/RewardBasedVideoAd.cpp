/*
 * Passes the rewarded video's load, readiness and show calls through its AdUnit to the simulated
 * network. The network is held weakly, so once it is gone isLoaded() gives false and the other
 * calls do nothing.
 */
#include "RewardBasedVideoAd.h"

#include "SdkRuntime.h"
#include "SimulatedAdNetwork.h"

#include "engine/core/Engine.h"

namespace kb::sdk {

// The unit id is empty here because each load names its own.
RewardBasedVideoAd::RewardBasedVideoAd(std::weak_ptr<SimulatedAdNetwork> network)
    : m_unit(std::make_shared<AdUnit>(std::move(network), AdFormat::RewardedVideo, std::string())) {}

std::shared_ptr<RewardBasedVideoAd> RewardBasedVideoAd::of(Engine& engine) {
    if (auto* rt = SdkRuntime::of(engine)) return rt->rewardBasedVideo();
    return std::make_shared<RewardBasedVideoAd>(std::weak_ptr<SimulatedAdNetwork>());
}

void RewardBasedVideoAd::loadAd(const AdRequest& request, const std::string& unitId) {
    if (auto n = m_unit->network()) n->load(*m_unit, request, unitId);
}

bool RewardBasedVideoAd::isLoaded() const {
    auto n = m_unit->network();
    return n && n->isLoaded(*m_unit);
}

void RewardBasedVideoAd::show() {
    if (auto n = m_unit->network()) n->show(*m_unit);
}

} // namespace kb::sdk
