#pragma once
// Values the mobile-ads and video-ads stand-ins share with the game: sizes, screen positions,
// event records and the video-ads show result.
#include <string>

namespace kb::sdk {

// Width x height in the SDK's size units (density-independent pixels).
struct AdSize {
    int width = 0;
    int height = 0;
    static const AdSize Banner;          // 320 x 50
    static const AdSize MediumRectangle; // 300 x 250
    bool operator==(const AdSize&) const = default;
};
inline constexpr AdSize AdSize::Banner{320, 50};
inline constexpr AdSize AdSize::MediumRectangle{300, 250};

enum class AdPosition { Top, Bottom, TopLeft, BottomLeft, BottomRight };
const char* adPositionName(AdPosition p);

// What an ad object is; VideoAd is a video-ads placement on screen.
enum class AdFormat { Banner, Interstitial, RewardedVideo, VideoAd };
const char* adFormatName(AdFormat f);

struct AdEventArgs {};
struct AdFailedToLoadEventArgs {
    std::string message;
};
struct Reward {
    std::string type;
    double amount = 0;
};

// The result a video-ads show ends with.
enum class ShowResult { Failed = 0, Skipped = 1, Finished = 2 };
const char* showResultName(ShowResult r);

} // namespace kb::sdk
