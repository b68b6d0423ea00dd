#pragma once
// Registers the services' component classes ("gameController", "appServicesCode") for scene files.
namespace kb::game {
void registerServicesTypes();
}
