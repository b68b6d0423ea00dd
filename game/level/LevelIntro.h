#pragma once
// The level's name and hint, at its start: a card with "LEVEL 12 · NARROW LANES" and the map's
// hint line, shown for `showSeconds` of game time and then faded out over `fadeSeconds` (sooner,
// `afterDriving` seconds after the car first moves). It reads the LevelInfo of the level the
// controller chose, so it must come after the controller in the scene. A level without a hint
// shows its name alone.
#include "engine/core/Api.h"

namespace kb {
class Image;
class Text;
} // namespace kb

namespace kb::game {

class finishscript;

class LevelIntro : public Component {
public:
    Ref<Image> Card;
    Ref<Text> Title;
    Ref<Text> Hint;
    float showSeconds = 5;
    float afterDriving = 2;
    float fadeSeconds = 0.6f;

    void start() override;
    void update() override;
    // The card's opacity now, 0..1 (0 once it has gone).
    float opacity() const { return m_opacity; }
    static std::string titleLine(int number, const std::string& title);
    static void describe(ClassBuilder<LevelIntro>& c);

private:
    void setOpacity(float a);
    double m_age = 0;
    double m_hideAt = 0;
    bool m_carMoved = false;
    Vec3 m_carStart{};
    float m_opacity = 0;
    Color m_card{}, m_title{}, m_hint{};
    Ref<finishscript> m_level;
};

} // namespace kb::game
