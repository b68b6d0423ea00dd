#pragma once
// An older car pick. When its screen starts it reads the current level, logs "leve" and the number, and
// for levels 1 to 15 points `levelname` at the scene of that name ("1" to "15"); any other level keeps
// the scene object's `levelname`. Each car button stores its car number, counted from 1 (unlike the
// garage's indices from 0), and loads `levelname` plainly.
#include "engine/core/Api.h"

namespace kb::game {

class MenusScript : public Component {
public:
    int32_t level = 0;
    std::string levelname;

    void start() override;
    void LevelCheck();
    void car1();
    void car2();
    void car3();
    void car4();
    void car5();
    void car6();
    void car7();
    void car8();
    void car9();
    void car10();
    void car11();
    void car12();
    static void describe(ClassBuilder<MenusScript>& c);

private:
    void play(int32_t car);
};

} // namespace kb::game
