#pragma once
// Constants of the build: the ad identifiers that are not scene settings, and the addresses of the
// app's store listing, its developer page and its privacy policy. The ad manager's own four ids
// (mobile-ads app id, banner, rectangle and interstitial units) are fields of its object in the
// splash scene's file.
#include "sdk/MobileAds.h"

#include <string>
#include <string_view>

namespace kb::game::build {

// ---- ads ----
inline constexpr std::string_view kVideoAdsGameId = "4213879";
inline constexpr std::string_view kTopBannerUnitId = "kerbloom-5829347186029514/3961728405";
inline constexpr std::string_view kRewardedVideoUnitId = "kerbloom-5829347186029514/7184052936";
// Every slot asks for this one while AdsDemoScript::TestIds is set.
inline constexpr std::string_view kTestBannerUnitId = sdk::MobileAds::kTestBannerUnitId;

// ---- the app in the store ----
inline constexpr std::string_view kApplicationId = "com.kerbloom.parking";
inline constexpr std::string_view kDeveloperName = "Kerbloom Studio";
inline constexpr std::string_view kStoreHost = "https://play.google.com";
inline constexpr std::string_view kStoreListingPath = "/store/apps/details?id=";
inline constexpr std::string_view kDeveloperPagePath = "/store/apps/developer?id=";
inline constexpr std::string_view kPrivacyPolicyUrl = "https://kerbloom.example.com/privacy-policy.html";

// https://play.google.com/store/apps/details?id=com.kerbloom.parking — also the text the game shares.
inline std::string storeListingUrl() {
    return std::string(kStoreHost) + std::string(kStoreListingPath) + std::string(kApplicationId);
}

// https://play.google.com/store/apps/developer?id=Kerbloom+Studio — the store spells spaces as "+".
inline std::string developerPageUrl() {
    std::string name(kDeveloperName);
    for (char& c : name)
        if (c == ' ') c = '+';
    return std::string(kStoreHost) + std::string(kDeveloperPagePath) + name;
}

inline std::string privacyPolicyUrl() { return std::string(kPrivacyPolicyUrl); }

} // namespace kb::game::build
