#pragma once
#include <string>
#include <vector>

namespace kb::app {
// `kerbloom prefs list|get KEY|set KEY VALUE [--data-dir DIR]`; returns the exit code.
int runPrefsTool(const std::vector<std::string>& args);
std::string prefsUsage();
} // namespace kb::app
