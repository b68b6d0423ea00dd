#pragma once
// The mobile-ads SDK's entry point: initialisation with the application id. The ad objects are
// BannerView, InterstitialAd and the process-wide RewardBasedVideoAd.
#include <string>

namespace kb::sdk {

class MobileAds {
  public:
    // The SDK's published test banner unit: always fills with a test ad on a real network.
    static constexpr const char* kTestBannerUnitId = "ca-app-pub-0000000000000000/1000000001";

    static void initialize(const std::string& appId);
};

} // namespace kb::sdk
