#pragma once
// A banner ad in a fixed screen slot. Showing and hiding do not wait for the load; what is on
// screen before it completes is the network's business (an empty slot).
#include "AdRequest.h"
#include "AdUnit.h"

#include <memory>
#include <string>

namespace kb::sdk {

class BannerView {
  public:
    BannerView(std::string unitId, AdSize size, AdPosition position);
    // Destroys the banner if that has not been done.
    ~BannerView();
    BannerView(const BannerView&) = delete;
    BannerView& operator=(const BannerView&) = delete;

    void loadAd(const AdRequest& request);
    void show();
    void hide();
    // Takes the banner off the screen for good; later calls do nothing and its pending events are dropped.
    void destroy();

    uint64_t id() const { return m_unit->id(); }
    const std::string& unitId() const { return m_unit->unitId(); }
    AdSize size() const { return m_unit->size(); }
    AdPosition position() const { return m_unit->position(); }
    bool destroyed() const { return m_unit->destroyed(); }
    // The last show or hide: what the game asked for, loaded or not.
    bool visible() const { return m_visible; }

    Event<AdEventArgs>& onAdLoaded() { return m_unit->loaded; }
    Event<AdFailedToLoadEventArgs>& onAdFailedToLoad() { return m_unit->failedToLoad; }
    Event<AdEventArgs>& onAdOpening() { return m_unit->opening; }
    Event<AdEventArgs>& onAdClosed() { return m_unit->closed; }
    Event<AdEventArgs>& onAdLeavingApplication() { return m_unit->leftApplication; }

  private:
    std::shared_ptr<AdUnit> m_unit;
    bool m_visible = false;
};

} // namespace kb::sdk
