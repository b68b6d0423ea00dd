#pragma once
// The outcome of the app-services dependency check: 0 is success, every other value a reason.
#include <optional>
#include <string_view>

namespace kb::sdk {

enum class DependencyStatus {
    Available = 0,
    UnavailableDisabled = 1,
    UnavailableInvalid = 2,
    UnavailableMissing = 3,
    UnavailablePermission = 4,
    UnavailableUpdateRequired = 5,
    UnavailableUpdating = 6,
    UnavailableOther = 7,
};

const char* dependencyStatusName(DependencyStatus status);
std::optional<DependencyStatus> parseDependencyStatus(std::string_view name);

} // namespace kb::sdk
