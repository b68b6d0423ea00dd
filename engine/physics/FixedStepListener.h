#pragma once
// Code that acts on the bodies once per fixed physics step rather than once per frame (a vehicle's
// engine, brakes and steering). Registered with PhysicsSystem::addListener; called in registration
// order, for every step, whether or not its object is active (it decides).
namespace kb {

class FixedStepListener {
public:
    virtual ~FixedStepListener() = default;
    // After the components' state has been taken into the world, before the step.
    virtual void beforeFixedStep(float dt) {}
    // After the step, before the transforms are written and contacts are reported.
    virtual void afterFixedStep(float dt) {}
};

} // namespace kb
