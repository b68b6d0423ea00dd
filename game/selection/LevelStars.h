#pragma once
// The level grid's stars: under the number of every level with a best score ("stars<n>", kept by
// the level's clear screen), a row of three small stars, as many filled as were earned. Built when
// the grid starts, before its first frame is drawn; the level buttons are the children of `Levels`
// named by their level number, as the grid's controller takes them.
#include "engine/core/Api.h"

namespace kb::game {

class LevelStars : public Component {
public:
    Ref<GameObject> Levels;
    Sprite* StarOn = nullptr;
    Sprite* StarOff = nullptr;
    float starSize = 22;
    float lift = 9; // how far a starred level's number moves up to make room

    void start() override;
    // How many levels show stars now.
    int starred() const { return m_starred; }
    static void describe(ClassBuilder<LevelStars>& c);

private:
    void addStars(GameObject& button, int32_t stars);
    int m_starred = 0;
};

} // namespace kb::game
