/*
 * Holds the string and look of a piece of UI text, its fields registered by name in describe().
 */
#pragma once
#include "engine/core/GameObject.h"

namespace kb {

enum class TextAlign { Left = 0, Center = 1, Right = 2 };

class Text : public Component {
public:
    std::string text;
    float fontSize = 32;
    Color color{};
    TextAlign align = TextAlign::Center;
    bool bold = false;
    static void describe(ClassBuilder<Text>& c);
};

} // namespace kb
