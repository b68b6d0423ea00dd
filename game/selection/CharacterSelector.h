#pragma once
// The garage ("CarSelection"): the five cars shown one at a time on the showroom spot, browsed with
// next and previous (both wrap), priced at 5000 coins per car index, unlocked with coins, and driven
// into the current level with the play button.
//
// A car is open when it is car 0, when its "gadi" flag holds 2 (tested for cars 0 to 4), or when it
// was unlocked during this visit (`open`). The play button `NextB` is shown exactly while the
// displayed car is open; the per-frame refresh follows it with the price badge and `Unlock`.
#include "engine/core/Api.h"

#include <string>
#include <vector>

namespace kb {
class AudioSource;
class Button;
class PlanarMirror;
class Text;
} // namespace kb

namespace kb::game {

class CharacterSelector : public Component {
public:
    // Car models in car-index order; the showroom shows copies of them, never the models themselves.
    std::vector<Ref<GameObject>> characters;
    Ref<AudioSource> soundsource;
    std::vector<Ref<GameObject>> CarSpecs;
    Ref<GameObject> CarPriceBgImg;
    Ref<PlanarMirror> MirrorScriupt;
    Ref<GameObject> LoadingPanel;
    Ref<GameObject> NextB;
    Ref<Button> Unlock;
    std::vector<Ref<GameObject>> characterList;
    int32_t index = 0;
    int32_t coins = 0;
    Ref<Text> coinss;
    Ref<Text> CoinsNeededForCar;
    int32_t level = 0;
    std::vector<int32_t> open;

    // Where every car stands, and its height and mirror offset by index.
    static constexpr float kShowroomX = -2.8f;
    static constexpr float kShowroomZ = -2.6f;
    static float showroomHeightFor(int32_t carIndex);
    static float mirrorOffsetFor(int32_t carIndex);

    void Next();
    void Previous();
    // Buys the displayed car for index x 5000 coins when the balance covers it; otherwise a log line
    // and a long toast with the shortfall. Car 0 is never charged and never gets a flag.
    void unlock();
    // Shows the play button when the displayed car was bought in an earlier visit.
    void UnclockCarCheck();
    void NextRace();
    void LoadingAndNext();
    void back();
    void msgforcoin();
    // Audio settings, short form: 2 turns the output on, 3 off, anything else (a missing key
    // included) leaves it alone; no key is written and there are no indicator images here.
    void SoundSpriteChecK();
    void MusicSpriteChecK();

    void start() override;
    void update() override;
    static void describe(ClassBuilder<CharacterSelector>& c);

private:
    // Next (+1) and Previous (-1): one car on, shown, and the play button as that car allows.
    void browse(int32_t step);
    void click();
    void hideCarPanels();
    void showCar(int32_t carIndex, bool shown);
    void setMirrorOffset();
};

} // namespace kb::game
