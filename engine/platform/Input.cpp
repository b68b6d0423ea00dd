#include "Input.h"

namespace kb {
InputState& input() {
    static InputState s;
    return s;
}
} // namespace kb
