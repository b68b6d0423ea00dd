/*
 * Makes the package's components known by name, physics types first; the plain settings and input
 * classes stay out.
 */
#include "Vehicle.h"

#include "engine/physics/PhysicsSystem.h"

namespace kb::vehicle {

void registerVehicleTypes() {
    registerPhysicsTypes();
    registerClass<CarController>("CarController");
    registerClass<PlayerVehicle>("PlayerVehicle");
    registerClass<ChaseCamera>("ChaseCamera");
}

} // namespace kb::vehicle
