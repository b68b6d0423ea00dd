#pragma once
// The level controller of a gameplay scene: from the scene's start until it is left it shows the
// current level, spawns the chosen car on the spawn point (or on the saved checkpoint), keeps the
// checkpoint list, runs the fuel gauge, and carries every operation the car's contacts, the outcome
// screens, the driving interface, the settings panel, the second-chance timer and the ad manager
// call. Buttons and the ad manager reach the operations by name (the class is registered as
// "finishscript"); other components find the controller as the one instance of its type.
//
// Fields are wired by the scene and never written by code, except those marked (run).
//
// Where the scene breaks a limit that start-up relies on, the nearest safe choice is taken and one
// line says so: a "level" with no level object at its position shows the first level object of
// `AllLevels`; a "car" with no car model spawns car 0; a stale "CurrentIndex" while "Respawn" is 2
// leaves the car on the spawn point (and still uses the saved checkpoint up, "Respawn" = 4).
//
// Fuel is used only while the car is being driven: game time running, neither the pause screen nor
// the settings panel open, and neither the parking spot, a barrier nor an empty tank reached. So a
// pause never costs fuel and a cleared level is never taken back by an empty tank.
//
// Every call to the ad manager goes to AdsDemoScript::Instance() at the moment of the call; a scene
// started without one (a test of the scene alone) plays the same, without ads.
//
// Beside the outcome screens it fills in the game's own parts of them (LevelResult): the clear
// screen's stars (VisitScore.h), kept as the level's best under "stars<n>", and the coins the visit
// brought; why a level was lost. A reload paid for by a rewarded video is told apart by
// "secondChance", written by RewardedvideoResult and taken back by the next start (Restart, next
// level and the main menu drop it too). These keys are the game's own: no step of the design reads them.
#include "engine/core/Api.h"

#include <string>
#include <vector>

namespace kb {
class AudioSource;
class Image;
class MeshRenderer;
class Text;
class Toggle;
} // namespace kb

namespace kb::vehicle {
class ChaseCamera;
}

namespace kb::game {

class finishscript : public Component {
public:
    // ---- fields, in declaration order ----
    Ref<Image> TiltButton, TouchButton, SteerButton;
    Ref<GameObject> LoadingImg;
    Sprite* TiltYellowSprite = nullptr;
    Sprite* TiltORignal = nullptr;
    Sprite* SteerYellowSprite = nullptr;
    Sprite* SteerORignal = nullptr;
    Sprite* TouchYellowSprite = nullptr;
    Sprite* TouchORignal = nullptr;
    std::vector<Ref<MeshRenderer>> meshrendrer;   // (run) the renderers of the checkpoint the car is placed on
    Ref<GameObject> AllCheckPointsParent;         // (run)
    std::vector<Ref<GameObject>> CheckPointAllinone; // (run) the current level's checkpoints, in order
    Ref<Image> MusicImage, SoundImage;
    Ref<GameObject> FailedBeforePanel;
    Sprite* OnSprite = nullptr;
    Sprite* OffSprite = nullptr;
    AudioClip* CoinSOund = nullptr;
    Ref<Toggle> SoundToggle, MusicToggle;
    Ref<vehicle::ChaseCamera> chase_camera;
    Ref<GameObject> FailedCanvas;
    Ref<GameObject> MainCanvas;
    Ref<GameObject> ClearCanvas;
    Ref<GameObject> LevelObj; // (run)
    Ref<GameObject> SettingPanel;
    AudioClip* UiSound = nullptr;
    AudioClip* LevelClear = nullptr;
    AudioClip* LevelFail = nullptr;
    Ref<Image> FeulImgFill;
    float fuelDecreaseRate = 0;
    std::vector<Ref<GameObject>> AllLevels; // the object of level n at position n - 1; null where another scene hosts it
    Ref<Text> CoinsText;
    Ref<GameObject> SpwnPoint; // (run) the spawn point; its transform is the placement
    Ref<GameObject> PlayerCar; // (run)
    Ref<AudioSource> AudioSrce;
    bool onetimecheck = false; // (run)
    Ref<GameObject> PauseCanvas;
    int32_t CameraCounter = 0;   // (run)
    int32_t coinsInLevelInt = 0; // (run)
    int32_t car = 0;             // (run)
    std::vector<Ref<GameObject>> Cars;
    Ref<GameObject> CheckPointSaved;

    // ---- start-up ----
    void start() override;
    // A new list of the direct children of `go`, in their order.
    std::vector<Ref<GameObject>> GetChildren(GameObject& go) const;

    // ---- contacts ----
    void ShowingLevelText();
    void CoinSoundPlay();
    void ClearSound();
    void FailedSound();

    // ---- outcome ----
    void DelayWithClear();
    void ClearCanvasShow();
    void FailedCanvasShowBefore();
    void FailedCanvasShow();
    void ShowRewardedVideo();
    void RewardedvideoResult();
    void RespwanCodeFun();
    void nextlevel();
    void Restart();
    void GoToMainMenu();
    // Banks the coins picked up during the visit, whatever way the scene is left.
    void onDestroy() override;

    // ---- in-level controls ----
    void update() override; // the fuel rule
    void fillTheFuel();
    void pause();
    void Resume();
    void SettingOpen();
    void SettingClose();
    void CameraChangeButton();
    void CheckPointSavedMsgShow();
    void CheckPointSavedMsgHide();

    // ---- audio and control scheme ----
    void SoundSpriteChecK();
    void MusicSpriteChecK();
    void SoundSpriteChecfFun();
    void MusicSpriteChecfFun();
    void ChecCurrentControl();
    // "tilt", "Button Touch" or "Steering"; any other name only plays the click.
    void ChangeControls(std::string ControlName);

    // True while fuel is being used: see the header comment.
    bool driving() const;
    // How the visit stands, for the screens that score it (none of this is stored).
    int32_t coinsInLevel() const { return m_coinsInLevel; }
    bool secondChanceVisit() const { return m_secondChance; }
    bool reachedBay() const { return m_reachedBay; }
    static void describe(ClassBuilder<finishscript>& c);

private:
    // Where the visit stands; the fuel rule reads it.
    enum class Outcome { None, ClearPending, Shown };

    void click();
    void chooseLevel();
    void spawnCar();
    void placeOnCheckpoint();
    void freezePlayerVehicle();
    void outcomeBanners();
    // The game's own screens beside the outcome ones: the clear screen's stars and coins, why a
    // level was lost; and the flag that tells a reloaded visit it was paid for by a video.
    void scoreClear(int32_t level);
    void tellFailReason(bool secondChance);
    void forgetSecondChance();
    Engine& eng() const { return gameObject().engine(); }

    Outcome m_outcome = Outcome::None;
    bool m_emptyTank = false;    // the fuel rule ended the drive (else a barrier did)
    int32_t m_coinsInLevel = 0;  // coins the level held at the start of the visit
    bool m_secondChance = false; // this visit is the reload after a paid second chance
    bool m_reachedBay = false;   // the car is in the bay (the clear is on its way or shown)
};

} // namespace kb::game
