#include "OnScreenControls.h"

namespace kb::vehicle {

OnScreenControls& onScreenControls() {
    static OnScreenControls s;
    return s;
}

} // namespace kb::vehicle
