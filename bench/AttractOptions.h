#pragma once
// The command line of `kerbloom --headless --autopilot` with its data in `dataDir`, the content
// of this checkout and the ads given: what the benchmarks of the attract mode's frames build.
#include "app/Options.h"

#include <string>

namespace kb::bench {

inline app::Options attractOptions(const std::string& dataDir, const std::string& ads) {
    app::Options o;
    o.headless = true;
    o.autopilot = true;
    o.dataDir = dataDir;
    o.contentDir = KB_BENCH_CONTENT_DIR;
    o.ads = ads;
    return o;
}

} // namespace kb::bench
