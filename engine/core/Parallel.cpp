#include "Parallel.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace kb {

void parallelFor(int count, const std::function<void(int)>& fn, int maxHelpers) {
    if (count <= 0) return;
    int helpers = 0;
    if (threadsAvailable() && count > 1) {
        // Beyond a few, more threads add little but their stacks and allocator arenas to the
        // process's memory.
        constexpr int kMostHelpers = 7;
        const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
        helpers = std::min({count - 1, cores - 1, kMostHelpers});
        if (maxHelpers > 0) helpers = std::min(helpers, maxHelpers);
    }
    std::atomic<int> next{0};
    auto work = [&] {
        for (int i = next.fetch_add(1); i < count; i = next.fetch_add(1)) fn(i);
    };
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(helpers));
    for (int h = 0; h < helpers; ++h) {
        try {
            threads.emplace_back(work);
        } catch (...) {
            break; // no thread to be had: the ones there are (and the caller) do the rest
        }
    }
    work();
    for (auto& t : threads) t.join();
}

} // namespace kb
