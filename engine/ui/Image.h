#pragma once
// A sprite on the UI. Disabling the component hides the image; `filled` draws only the
// `fillAmount` part of it (the fuel gauge), left to right.
#include "engine/core/GameObject.h"

namespace kb {

class Image : public Component {
public:
    Sprite* sprite = nullptr;
    Color color{};
    bool filled = false;
    bool raycastTarget = true;
    // Degrees clockwise about the rect's centre, for a sprite drawn by the renderer's own art (an
    // arrow pointing somewhere); presses still see the unturned rect.
    float rotation = 0;

    float fillAmount() const { return m_fillAmount; }
    void setFillAmount(float v) { m_fillAmount = v < 0 ? 0 : (v > 1 ? 1 : v); }
    static void describe(ClassBuilder<Image>& c);

private:
    float m_fillAmount = 1;
    friend struct ImageFields;
};

} // namespace kb
