/*
 * Maps fill modes to and from their flag words and builds the short-latency test configuration.
 * Matching is exact and case-sensitive, so "Watch" gives nothing.
 */
#include "SdkConfig.h"

namespace kb::sdk {

std::optional<FillMode> parseFillMode(std::string_view text) {
    if (text == "watch") return FillMode::Watch;
    if (text == "skip") return FillMode::Skip;
    if (text == "fail") return FillMode::Fail;
    if (text == "none") return FillMode::None;
    return std::nullopt;
}

const char* fillModeName(FillMode mode) {
    switch (mode) {
    case FillMode::Watch:
        return "watch";
    case FillMode::Skip:
        return "skip";
    case FillMode::Fail:
        return "fail";
    case FillMode::None:
        return "none";
    }
    return "?";
}

SdkConfig SdkConfig::forTests(std::string dataDir) {
    SdkConfig c;
    c.dataDir = std::move(dataDir);
    c.headless = true;
    // Six frames of 1/60 s make loadLatency() 0.1 s, since headless is set.
    c.loadLatencyFrames = 6;
    c.simulatedViewer = false;
    c.pushListEveryFrames = 1;
    c.dependencyCheckMillis = 1;
    return c;
}

} // namespace kb::sdk
