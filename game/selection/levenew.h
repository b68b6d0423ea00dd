#pragma once
// The level grid ("LevelSelect"): one button per level, levels 1 to the highest unlocked one
// ("clear") open, every later one under its lock overlay with a button that does not respond.
// Choosing a level makes it the current level and moves on to the garage.
//
// The scene gives the closed state (level 1's button interactable, every other one not, every
// overlay shown); the grid only ever opens levels. `img[k]` covers `btn[k + 1]`, so `img` holds one
// entry fewer than `btn`.
#include "engine/core/Api.h"

#include <optional>
#include <string_view>
#include <vector>

namespace kb {
class AudioSource;
class Button;
class Image;
class Text;
} // namespace kb

namespace kb::game {

class levenew : public Component {
public:
    std::vector<Ref<Image>> img;
    Ref<GameObject> LoadingObj;
    Ref<AudioSource> AudioSrce;
    std::vector<Ref<Button>> btn;
    Ref<Text> Coinss;
    int32_t Clearupto = 0;

    // A level button's object name as a level number: decimal digits with an optional sign, nothing
    // else, within 32 bits.
    static std::optional<int32_t> levelFromName(std::string_view name);

    // Opens levels 2 to `Clearupto`, never reaching past the end of `btn` or `img`.
    void Locking();
    // Every level button: the pressed (selected) button's name becomes "level", then the garage loads.
    void levelclickall();
    void back();
    void CheckWhichScneToLoad();
    // Audio settings, short form (see CharacterSelector).
    void SoundSpriteChecK();
    void MusicSpriteChecK();

    void start() override;
    // Takes the loading indicator down when nothing is loading.
    void update() override;
    void onDestroy() override;
    static void describe(ClassBuilder<levenew>& c);
};

} // namespace kb::game
