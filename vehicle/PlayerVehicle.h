#pragma once
// Marks the car the player drives. The active one is the most recently started that is still live
// (not removed, active in the hierarchy) in its engine: a car spawned into a level takes over from
// any earlier one, and the scene's inactive car templates never count.
#include "engine/core/GameObject.h"

namespace kb {
class Rigidbody;
}

namespace kb::vehicle {

class PlayerVehicle : public Component {
public:
    static void describe(ClassBuilder<PlayerVehicle>& c);
    void start() override;
    ~PlayerVehicle() override;

    // The active one of `engine`.
    static PlayerVehicle* active(Engine& engine);
    // The active one of the engine running on this thread (Engine::current()), as the package's
    // static is reached by game code that has no engine at hand.
    static PlayerVehicle* active();
    Rigidbody* body() const;

private:
    Engine* m_startedIn = nullptr;
};

} // namespace kb::vehicle
