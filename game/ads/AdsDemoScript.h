#pragma once
// The ad manager: lives from the splash scene until the process ends, owns every ad the game
// shows, and carries the background-music source. Scenes reach it through Instance() at the
// moment of each call and keep no reference of their own.
//
// The public operations below are what the rest of the game calls; their names and signatures
// are fixed.
#include "engine/core/Api.h"
#include "sdk/AdRequest.h"
#include "sdk/AdTypes.h"

#include <memory>
#include <string>

namespace kb {
class AudioSource;
}

namespace kb::sdk {
class BannerView;
class InterstitialAd;
class RewardBasedVideoAd;
} // namespace kb::sdk

namespace kb::game {

class AdsDemoScript : public Component {
  public:
    // Scene settings (set in the splash scene's file).
    std::string videoAdsGameId;
    std::string mobileAdsAppId;
    std::string rectangleBannerUnitId;
    std::string bannerUnitId;
    std::string interstitialUnitId;
    bool RewardedAdRewarded = false;
    float deltaTime = 0;

    // The six banner slots (none until SceneDelay) and the current interstitial (none until then),
    // owned here and destroyed before they are replaced; the rewarded video belongs to the SDK and
    // is taken at start.
    std::shared_ptr<sdk::BannerView> bannerTop, bannerBottom, bannerTopLeft, rectangleBottomLeft,
        rectangleTopLeft, rectangleBottomRight;
    std::shared_ptr<sdk::InterstitialAd> interstitial;
    std::shared_ptr<sdk::RewardBasedVideoAd> rewardBasedVideo;

    static bool TestIds;
    static std::string outputMessage;
    static AdsDemoScript* Instance();
    static void OutputMessage(const std::string& message);

    // The audio source on this object that plays the music.
    AudioSource* musicSource() const;

    // Banner commands: "show" or "hide", compared exactly; anything else does nothing.
    void ShowHideBannerTop(std::string s);
    void ShowHideBannerBottom(std::string s);
    void ShowHideBannerTopLeft(std::string s);
    void ShowHideBannerTopLeftRectangle(std::string s);
    void ShowHideRectangleBottomLeft(std::string s);
    void ShowHideRectangleBottomRight(std::string s);

    void ShowMobileInterstitial();
    void Interstitial_Video_Mobile();
    void Show_New_Rewarded_Video_Mobile();

    // Slot creation and loading.
    void BannerTop();
    void BannerBottom();
    void BannerTopLeftFun();
    void RectangleTopLEftReq();
    void RectangleBottomLeft();
    void RectangleBottomRight();
    void RequestInterstitial();
    void RequestRewardBasedVideo();
    void ShowRewardBasedVideo();
    void SceneDelay();
    // A fresh request with the game's targeting, for every load.
    sdk::AdRequest CreateAdRequest();

    // ---- SDK event handlers (main thread; the SDK hands its events over there) ----
    void HandleAdLoaded(const sdk::AdEventArgs& args);
    void HandleAdFailedToLoad(const sdk::AdFailedToLoadEventArgs& args);
    void HandleAdOpened(const sdk::AdEventArgs& args);
    void HandleAdClosed(const sdk::AdEventArgs& args);
    void HandleAdLeftApplication(const sdk::AdEventArgs& args);
    void HandleInterstitialLoaded(const sdk::AdEventArgs& args);
    void HandleInterstitialFailedToLoad(const sdk::AdFailedToLoadEventArgs& args);
    void HandleInterstitialOpened(const sdk::AdEventArgs& args);
    void HandleInterstitialClosed(const sdk::AdEventArgs& args);
    void HandleInterstitialLeftApplication(const sdk::AdEventArgs& args);
    void HandleRewardBasedVideoLoaded(const sdk::AdEventArgs& args);
    void HandleRewardBasedVideoFailedToLoad(const sdk::AdFailedToLoadEventArgs& args);
    void HandleRewardBasedVideoOpened(const sdk::AdEventArgs& args);
    void HandleRewardBasedVideoStarted(const sdk::AdEventArgs& args);
    void HandleRewardBasedVideoRewarded(const sdk::Reward& reward);
    void HandleRewardBasedVideoClosed(const sdk::AdEventArgs& args);
    void HandleRewardBasedVideoLeftApplication(const sdk::AdEventArgs& args);
    void HandleVideoAdResult(sdk::ShowResult result);
    void HandleVideoAdRewardedResult(sdk::ShowResult result);

    void awake() override;
    void start() override;
    void onDestroy() override;
    static void describe(ClassBuilder<AdsDemoScript>& c);

    struct Impl;

  private:
    void createSlot(std::shared_ptr<sdk::BannerView>& slot, const std::string& unitId, sdk::AdSize size,
                    sdk::AdPosition position);
    // Reward routing by the active scene's name, to the controller found by type at this moment.
    void routeReward();
    void routeAbandoned();

    std::shared_ptr<Impl> m_impl; // what the SDK handlers hold: a checked way back to this component
};

void registerAdsTypes();

} // namespace kb::game
