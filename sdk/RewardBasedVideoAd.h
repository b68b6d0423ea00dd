#pragma once
// The one rewarded video of the mobile-ads SDK installation in an engine (the game's process has
// one engine). Each load names the ad unit; a reward is reported before the close of the same show.
#include "AdRequest.h"
#include "AdUnit.h"

#include <memory>
#include <string>

namespace kb {
class Engine;
}

namespace kb::sdk {

class RewardBasedVideoAd {
  public:
    // The object of the SDK installed in `engine` (a fresh, inert one when none is installed).
    static std::shared_ptr<RewardBasedVideoAd> of(Engine& engine);

    void loadAd(const AdRequest& request, const std::string& unitId);
    bool isLoaded() const;
    void show();

    uint64_t id() const { return m_unit->id(); }

    Event<AdEventArgs>& onAdLoaded() { return m_unit->loaded; }
    Event<AdFailedToLoadEventArgs>& onAdFailedToLoad() { return m_unit->failedToLoad; }
    Event<AdEventArgs>& onAdOpening() { return m_unit->opening; }
    Event<AdEventArgs>& onAdStarted() { return m_unit->started; }
    Event<Reward>& onAdRewarded() { return m_unit->rewarded; }
    Event<AdEventArgs>& onAdClosed() { return m_unit->closed; }
    Event<AdEventArgs>& onAdLeavingApplication() { return m_unit->leftApplication; }

    // For the SDK runtime, which owns its installation's object.
    explicit RewardBasedVideoAd(std::weak_ptr<SimulatedAdNetwork> network);
    const std::shared_ptr<AdUnit>& unit() const { return m_unit; }

  private:
    std::shared_ptr<AdUnit> m_unit;
};

} // namespace kb::sdk
