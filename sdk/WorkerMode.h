#pragma once
// Where the SDK stand-ins do their work. On a thread of their own, as a vendor SDK does on its
// callback thread; or, in a build without threads (the browser page, which any static host must
// be able to serve), on the main loop: the work then runs inside each frame's SDK pump, in the
// order it was posted, and reaches the game through the same main-thread queue.
#include "engine/core/Parallel.h"

namespace kb::sdk {

enum class WorkerMode { OwnThread, MainLoop };

inline constexpr WorkerMode kDefaultWorkerMode = threadsAvailable() ? WorkerMode::OwnThread : WorkerMode::MainLoop;

const char* workerModeName(WorkerMode mode);

} // namespace kb::sdk
