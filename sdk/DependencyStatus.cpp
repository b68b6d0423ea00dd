/*
 * Converts dependency statuses to and from their enumerator names through one table, so both
 * directions agree.
 */
#include "DependencyStatus.h"

namespace kb::sdk {

namespace {
struct Named {
    DependencyStatus status;
    const char* name;
};
constexpr Named kNames[] = {
    {DependencyStatus::Available, "Available"},
    {DependencyStatus::UnavailableDisabled, "UnavailableDisabled"},
    {DependencyStatus::UnavailableInvalid, "UnavailableInvalid"},
    {DependencyStatus::UnavailableMissing, "UnavailableMissing"},
    {DependencyStatus::UnavailablePermission, "UnavailablePermission"},
    {DependencyStatus::UnavailableUpdateRequired, "UnavailableUpdateRequired"},
    {DependencyStatus::UnavailableUpdating, "UnavailableUpdating"},
    {DependencyStatus::UnavailableOther, "UnavailableOther"},
};
} // namespace

const char* dependencyStatusName(DependencyStatus status) {
    for (auto& n : kNames)
        if (n.status == status) return n.name;
    // Reached only by a value outside the table, such as a cast 42; its name then parses back as
    // UnavailableOther, not as 42.
    return "UnavailableOther";
}

// The match is exact and case-sensitive: "UnavailableMissing" gives the status with value 3,
// "unavailablemissing" gives nullopt.
std::optional<DependencyStatus> parseDependencyStatus(std::string_view name) {
    for (auto& n : kNames)
        if (name == n.name) return n.status;
    return std::nullopt;
}

} // namespace kb::sdk
