#pragma once
// The vehicle package: cars on Bullet's raycast vehicle, phone input schemes, the chase camera and
// the active player vehicle.
#include "CarController.h"
#include "CarSpec.h"
#include "ChaseCamera.h"
#include "ControlScheme.h"
#include "OnScreenControls.h"
#include "PlayerVehicle.h"
#include "VehicleInput.h"

namespace kb::vehicle {

// Registers CarController, PlayerVehicle and ChaseCamera (and the physics types they build on).
void registerVehicleTypes();

} // namespace kb::vehicle
