#pragma once
// The flash where a coin, a fuel can or a checkpoint was picked up. The template rides inside the
// car, hidden; each copy the pick-up makes is placed at the pick-up, swells and rises for `lifetime`
// seconds of real time and then switches itself off, so a lot does not fill up with spheres.
#include "engine/core/GameObject.h"

namespace kb::game {

class PickupEffect : public Component {
public:
    float lifetime = 0.6f;
    float growth = 1.8f; // scale reached at the end, as a multiple of the start
    float rise = 1.2f;   // metres risen over the lifetime

    void start() override;
    void update() override;
    static void describe(ClassBuilder<PickupEffect>& c);

private:
    bool isTemplate() const { return gameObject().parent() != nullptr; }
    float m_age = 0;
    Vec3 m_scale{1, 1, 1};
    Vec3 m_origin{};
};

} // namespace kb::game
