#pragma once
// Marks the car the player drives. The active one is the most recently started that is still live
// (not removed, active in the hierarchy) in the current engine: a car spawned into a level takes
// over from any earlier one, and the scene's inactive car templates never count.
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

    static PlayerVehicle* active();
    Rigidbody* body() const;
};

} // namespace kb::vehicle
