#pragma once
// The main menu ("MainMenu"): the coin balance, play, the settings panel with the audio toggles and
// the control-scheme buttons, quit with confirmation, the in-app privacy panel, sharing, the store
// and web links, and the rewarded video that pays 1000 coins.
//
// Every operation is bound by the scene's buttons and toggles by name. "Click" below is a one-shot
// of `ClickSound` on `SoundSource`, which the menu start points at the audio source on this object;
// only `AudioSrce` follows the sound setting.
//
// Ad calls go to AdsDemoScript::Instance() at the moment of the call. The panels carry no state:
// they are shown and hidden by activating their objects, and the buttons assume the scene starts
// with the menu panel up and the quit, settings and privacy panels hidden.
#include "engine/core/Api.h"

#include <string>

namespace kb {
class AudioSource;
class Image;
class Text;
class Toggle;
} // namespace kb

namespace kb::game {

class MenuController : public Component {
public:
    // Control-scheme highlight images and their sprites.
    Ref<Image> TiltButton, TouchButton, SteerButton;
    Sprite* TiltYellowSprite = nullptr;
    Sprite* TiltORignal = nullptr;
    Sprite* SteerYellowSprite = nullptr;
    Sprite* SteerORignal = nullptr;
    Sprite* TouchYellowSprite = nullptr;
    Sprite* TouchORignal = nullptr;
    // Audio indicators: they, not the toggles, show the stored setting.
    Ref<Image> MusicImage, SoundImage;
    Ref<AudioSource> SoundSource;
    AudioClip* ClickSound = nullptr;
    Sprite* OnSprite = nullptr;
    Sprite* OffSprite = nullptr;
    Ref<AudioSource> AudioSrce;

private:
    std::string subject;

public:
    Ref<GameObject> Setings;

private:
    std::string body;

public:
    Ref<Toggle> SoundToggle, MusicToggle;
    Ref<Text> coins;
    Ref<GameObject> QuitPanel;
    Ref<GameObject> PrivacyPanel;
    Ref<GameObject> MenuPanel;

    MenuController();

    void StartGame();
    void SettingPanel();
    void Quit();
    void QuitYes();
    void QuitNo();
    void PrivacyOpen();
    void PrivacyOpenClose();
    void ShowRewardedVideo();
    // Called by the ad manager when a rewarded video pays out while this menu is the active scene.
    void FinishResultOfRewardMainMenu();
    void shareText();
    void MoreGames();
    void PrivacyPolicy();
    void Rate_us();
    void SceneDelay();

    // Audio settings, full form: a missing key is written as on first; 2 turns the output on and
    // shows OnSprite, 3 turns it off and shows OffSprite, anything else changes nothing.
    void SoundSpriteChecK();
    void MusicSpriteChecK();
    // The toggles changed: store the toggle's state (2 on, 3 off), then apply it.
    void SoundSpriteChecfFun();
    void MusicSpriteChecfFun();
    // Highlights the button of the vehicle package's current scheme and logs which one it is.
    void ChecCurrentControl();
    // "tilt", "Button Touch" or "Steering"; any other name keeps the scheme but still refreshes.
    void ChangeControls(std::string ControlName);
    // Plain buttons that flip a setting: what the indicator showed decides the new stored value,
    // on becomes 3 and anything else 2, so they agree with the toggles and the checks.
    void SoundChangeButtonClick();
    void MusicChangeButtonClick();

    // The balance read when the menu started; a payout shows the store's balance instead.
    int32_t coinvarValue() const { return coinvar; }

    void start() override;
    static void describe(ClassBuilder<MenuController>& c);

private:
    void click();
    void changeButtonClick(std::string_view key, Image* image, AudioSource* output);
    int32_t coinvar = 0;
};

} // namespace kb::game
