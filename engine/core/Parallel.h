#pragma once
// Work split over the machine's cores, for what a frame or the start-up needs at once and can do
// in independent pieces (the bands of a large picture, the glyphs of a new text).
#include <functional>

namespace kb {

// True where the build can start threads (not the single-threaded browser page).
constexpr bool threadsAvailable() {
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
    return false;
#else
    return true;
#endif
}

// Runs fn(i) for every i in [0, count) and returns when all have run: on the calling thread and
// up to `maxHelpers` more (0: one fewer than the cores, seven at most), each taking the next i in
// turn. Without
// threads, or for a single piece, everything runs on the caller. fn must not throw.
void parallelFor(int count, const std::function<void(int)>& fn, int maxHelpers = 0);

} // namespace kb
