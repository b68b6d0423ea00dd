/*
 * Registers each service component under a string equal to its C++ class name.
 */
#include "ServicesTypes.h"

#include "appServicesCode.h"
#include "gameController.h"

namespace kb::game {

void registerServicesTypes() {
    registerClass<gameController>("gameController");
    registerClass<appServicesCode>("appServicesCode");
}

} // namespace kb::game
