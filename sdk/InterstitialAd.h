#pragma once
// A full-screen ad shown at a pause in the game. One load gives one show.
#include "AdRequest.h"
#include "AdUnit.h"

#include <memory>
#include <string>

namespace kb::sdk {

class InterstitialAd {
  public:
    explicit InterstitialAd(std::string unitId);
    ~InterstitialAd();
    InterstitialAd(const InterstitialAd&) = delete;
    InterstitialAd& operator=(const InterstitialAd&) = delete;

    void loadAd(const AdRequest& request);
    bool isLoaded() const;
    void show();
    // Later calls do nothing and its pending events are dropped.
    void destroy();

    uint64_t id() const { return m_unit->id(); }
    const std::string& unitId() const { return m_unit->unitId(); }
    bool destroyed() const { return m_unit->destroyed(); }

    Event<AdEventArgs>& onAdLoaded() { return m_unit->loaded; }
    Event<AdFailedToLoadEventArgs>& onAdFailedToLoad() { return m_unit->failedToLoad; }
    Event<AdEventArgs>& onAdOpening() { return m_unit->opening; }
    Event<AdEventArgs>& onAdClosed() { return m_unit->closed; }
    Event<AdEventArgs>& onAdLeavingApplication() { return m_unit->leftApplication; }

  private:
    std::shared_ptr<AdUnit> m_unit;
};

} // namespace kb::sdk
