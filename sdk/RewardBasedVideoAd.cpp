#include "RewardBasedVideoAd.h"

#include "SdkRuntime.h"
#include "SimulatedAdNetwork.h"

namespace kb::sdk {

namespace {
SimulatedAdNetwork* network() {
    auto* rt = SdkRuntime::current();
    return rt ? &rt->ads() : nullptr;
}
} // namespace

RewardBasedVideoAd::RewardBasedVideoAd()
    : m_unit(std::make_shared<AdUnit>(AdFormat::RewardedVideo, std::string())) {}

std::shared_ptr<RewardBasedVideoAd> RewardBasedVideoAd::instance() {
    if (auto* rt = SdkRuntime::current()) return rt->rewardBasedVideo();
    return std::make_shared<RewardBasedVideoAd>();
}

void RewardBasedVideoAd::loadAd(const AdRequest& request, const std::string& unitId) {
    if (auto* n = network()) n->load(*m_unit, request, unitId);
}

bool RewardBasedVideoAd::isLoaded() const {
    auto* n = network();
    return n && n->isLoaded(*m_unit);
}

void RewardBasedVideoAd::show() {
    if (auto* n = network()) n->show(*m_unit);
}

} // namespace kb::sdk
