#pragma once
// The records the push stand-in hands to the game: notifications, opened results, in-app message
// actions, and the before/after records of its three state observers (with a JSON text form).
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace kb::sdk {

// A notification's additional data: a JSON object, keys in the order they were sent.
using PushDictionary = nlohmann::ordered_json;

enum class PushLogLevel { None = 0, Fatal, Error, Warn, Info, Debug, Verbose };
enum class PushDisplayType { Notification, InAppAlert, None };
const char* pushDisplayTypeName(PushDisplayType t);

struct PushPayload {
    std::string notificationId;
    std::string body;
    std::optional<PushDictionary> additionalData;
};
struct PushNotification {
    PushPayload payload;
    PushDisplayType displayType = PushDisplayType::Notification;
    bool isAppInFocus = true;
};
struct PushAction {
    std::optional<std::string> actionId; // none: the notification itself was tapped, not a button
};
struct PushOpenedResult {
    PushNotification notification;
    PushAction action;
};
struct InAppMessageAction {
    std::string clickName;
};

enum class PushPermissionStatus { NotDetermined, Denied, Authorized };
const char* pushPermissionStatusName(PushPermissionStatus s);

struct PushPermissionState {
    PushPermissionStatus status = PushPermissionStatus::NotDetermined;
    bool hasPrompted = false;
    std::string toString() const;
};
struct PushSubscriptionState {
    std::string userId;
    std::string pushToken;
    bool subscribed = false;
    bool userSubscriptionSetting = true;
    std::string toString() const;
};
struct PushEmailSubscriptionState {
    std::string emailUserId;
    std::string emailAddress;
    bool subscribed = false;
    std::string toString() const;
};

template <class State> struct PushStateChanges {
    State from;
    State to;
    // {"from":{...},"to":{...}}
    std::string toString() const { return "{\"from\":" + from.toString() + ",\"to\":" + to.toString() + "}"; }
};
using PushPermissionStateChanges = PushStateChanges<PushPermissionState>;
using PushSubscriptionStateChanges = PushStateChanges<PushSubscriptionState>;
using PushEmailSubscriptionStateChanges = PushStateChanges<PushEmailSubscriptionState>;

struct PushPermissionSubscriptionState {
    PushPermissionState permissionStatus;
    PushSubscriptionState subscriptionStatus;
    PushEmailSubscriptionState emailSubscriptionStatus;
};

} // namespace kb::sdk
