/*
 * Turns the push enums into their names and the push state records into one-line JSON objects.
 * Each toString() fills an ordered_json, so keys come out in the order they are assigned, and
 * passes it to dump(). PushStateChanges::toString() pastes two of these texts into a larger
 * object, so each must stay a complete JSON value.
 */
#include "PushTypes.h"

namespace kb::sdk {

namespace {
// Bytes that are not valid UTF-8 become the replacement character; the library's default handler
// would throw from toString() instead.
std::string dump(const nlohmann::ordered_json& j) {
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
} // namespace

const char* pushDisplayTypeName(PushDisplayType t) {
    switch (t) {
    case PushDisplayType::Notification:
        return "Notification";
    case PushDisplayType::InAppAlert:
        return "InAppAlert";
    case PushDisplayType::None:
        return "None";
    }
    return "?";
}

const char* pushPermissionStatusName(PushPermissionStatus s) {
    switch (s) {
    case PushPermissionStatus::NotDetermined:
        return "NotDetermined";
    case PushPermissionStatus::Denied:
        return "Denied";
    case PushPermissionStatus::Authorized:
        return "Authorized";
    }
    return "?";
}

std::string PushPermissionState::toString() const {
    nlohmann::ordered_json j;
    j["status"] = pushPermissionStatusName(status);
    j["hasPrompted"] = hasPrompted;
    return dump(j);
}

std::string PushSubscriptionState::toString() const {
    nlohmann::ordered_json j;
    j["userId"] = userId;
    j["pushToken"] = pushToken;
    j["userSubscriptionSetting"] = userSubscriptionSetting;
    j["subscribed"] = subscribed;
    return dump(j);
}

std::string PushEmailSubscriptionState::toString() const {
    nlohmann::ordered_json j;
    j["emailUserId"] = emailUserId;
    j["emailAddress"] = emailAddress;
    j["subscribed"] = subscribed;
    return dump(j);
}

} // namespace kb::sdk
