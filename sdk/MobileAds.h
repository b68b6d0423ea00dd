#pragma once
// The mobile-ads SDK's entry point: initialisation with the application id. The ad objects are
// BannerView, InterstitialAd and the installation's one RewardBasedVideoAd.
#include <string>

namespace kb::sdk {

class MobileAds {
  public:
    // The network's own test banner unit: it always fills, with an ad marked as a test ad.
    static constexpr const char* kTestBannerUnitId = "test-ads-0000000000000000/1000000001";

    static void initialize(const std::string& appId);
};

} // namespace kb::sdk
