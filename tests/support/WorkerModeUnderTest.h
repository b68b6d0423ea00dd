#pragma once
// The SDK suites that run twice run the second time (built with KB_TEST_SDK_MAIN_LOOP) with the
// stand-ins' work in the main loop, as in the browser page; the first time as the build's default.
#include "sdk/WorkerMode.h"

namespace kb::test {

#ifdef KB_TEST_SDK_MAIN_LOOP
inline constexpr sdk::WorkerMode kWorkerModeUnderTest = sdk::WorkerMode::MainLoop;
#else
inline constexpr sdk::WorkerMode kWorkerModeUnderTest = sdk::kDefaultWorkerMode;
#endif

} // namespace kb::test
