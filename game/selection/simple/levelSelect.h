#pragma once
// An older level pick: entering the screen makes level 1 current, each level button makes its own level
// (1 to 9) current, and `next` moves on to the scene "garage" with a plain load.
#include "engine/core/Api.h"

namespace kb::game {

class levelSelect : public Component {
public:
    void start() override;
    void level1();
    void level2();
    void level3();
    void level4();
    void level5();
    void level6();
    void level7();
    void level8();
    void level9();
    void next();
    static void describe(ClassBuilder<levelSelect>& c);

private:
    static void choose(int32_t level);
};

} // namespace kb::game
