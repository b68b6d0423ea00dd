#pragma once
// Where the SDK stand-ins do their work. On a thread of their own, as a vendor SDK does on its
// callback thread; or, in a build without threads (the browser page, which any static host must
// be able to serve), on the main loop: the work then runs inside each frame's SDK pump, in the
// order it was posted, and reaches the game through the same main-thread queue.
namespace kb::sdk {

enum class WorkerMode { OwnThread, MainLoop };

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
inline constexpr WorkerMode kDefaultWorkerMode = WorkerMode::MainLoop;
#else
inline constexpr WorkerMode kDefaultWorkerMode = WorkerMode::OwnThread;
#endif

const char* workerModeName(WorkerMode mode);

} // namespace kb::sdk
