#pragma once
// The ad manager: lives from the splash scene until the process ends, owns every ad the game
// shows, and carries the background-music source. Scenes reach it through Instance() at the
// moment of each call and keep no reference of their own.
//
// The public operations below are what the rest of the game calls; their names and signatures
// are fixed.
#include "engine/core/Api.h"

#include <memory>
#include <string>

namespace kb {
class AudioSource;
}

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

    static bool TestIds;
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

    void awake() override;
    void start() override;
    void onDestroy() override;
    static void describe(ClassBuilder<AdsDemoScript>& c);

    struct Impl;

private:
    std::shared_ptr<Impl> m_impl; // SDK objects and the handlers bound to them
};

void registerAdsTypes();

} // namespace kb::game
