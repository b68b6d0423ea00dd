#pragma once
// Broadphase groups and masks. Static and kinematic solids only meet dynamic bodies and triggers;
// triggers never meet each other, and a trigger without a body of its own ignores static solids.
// Rays (wheels, raycast()) see only solids: a wheel over a coin keeps its grip on the road.
namespace kb::physics_detail {

enum CollisionGroup : int {
    kGroupDynamic = 1,   // Bullet's DefaultFilter
    kGroupStatic = 2,    // StaticFilter
    kGroupKinematic = 4, // KinematicFilter
    kGroupSensor = 32,   // SensorTrigger
};

inline constexpr int kMaskStaticSolid = kGroupDynamic | kGroupSensor;
inline constexpr int kMaskKinematicSolid = kGroupDynamic | kGroupSensor;
inline constexpr int kMaskDynamicSolid = kGroupDynamic | kGroupStatic | kGroupKinematic | kGroupSensor;
inline constexpr int kMaskStaticTrigger = kGroupDynamic | kGroupKinematic;
inline constexpr int kMaskBodyTrigger = kGroupDynamic | kGroupKinematic | kGroupStatic;
// A body whose colliders are all switched off still moves but meets nothing.
inline constexpr int kMaskNothing = 0;
inline constexpr int kRayGroup = kGroupDynamic;
inline constexpr int kRayMask = kGroupDynamic | kGroupStatic | kGroupKinematic;

} // namespace kb::physics_detail
