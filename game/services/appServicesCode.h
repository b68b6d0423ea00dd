#pragma once
// Runs the app-services dependency check once when it starts and has the SDK create its default
// app object when the check succeeds; a failure is only logged. The check's continuation may run
// on the SDK's thread: it touches no game state and holds nothing of this component.
#include "engine/core/Api.h"

namespace kb::game {

class appServicesCode : public Component {
  public:
    void start() override;
    static void describe(ClassBuilder<appServicesCode>& c);
};

} // namespace kb::game
