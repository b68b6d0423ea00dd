#pragma once
// The push-notification SDK as the game calls it: log levels, the privacy-consent requirement,
// initialisation with three handlers, the in-focus display mode, state observers, in-app triggers.
// Handlers and observers run on the main thread. Without an installed SDK every call does nothing.
#include "PushService.h"
#include "PushTypes.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kb::sdk {

// What startInit() returns: register the handlers, then endInit().
class PushInitBuilder {
  public:
    explicit PushInitBuilder(std::string appId, std::string senderId);
    PushInitBuilder& handleNotificationReceived(NotificationReceivedHandler h);
    PushInitBuilder& handleNotificationOpened(NotificationOpenedHandler h);
    PushInitBuilder& handleInAppMessageClicked(InAppMessageClickHandler h);
    void endInit();

  private:
    NotificationReceivedHandler m_received;
    NotificationOpenedHandler m_opened;
    InAppMessageClickHandler m_inApp;
};

class Push {
  public:
    static void setLogLevel(PushLogLevel logLevel, PushLogLevel visualLevel);
    static void setRequiresUserPrivacyConsent(bool required);
    static void provideUserConsent(bool granted);
    // No sender id: the push service's own.
    static PushInitBuilder startInit(const std::string& appId, const std::string& senderId = {});
    static void setInFocusDisplaying(PushDisplayType type);

    // Ids for removeObserver().
    static int addPermissionObserver(PermissionObserver fn);
    static int addSubscriptionObserver(SubscriptionObserver fn);
    static int addEmailSubscriptionObserver(EmailSubscriptionObserver fn);
    static void removeObserver(int id);
    static PushPermissionSubscriptionState getPermissionSubscriptionState();

    static void addTrigger(const std::string& key, const nlohmann::json& value);
    static std::optional<nlohmann::json> getTriggerValue(const std::string& key);
    static void addTriggers(const std::map<std::string, nlohmann::json>& triggers);
    static void removeTriggerForKey(const std::string& key);
    static void removeTriggersForKeys(const std::vector<std::string>& keys);
    static void pauseInAppMessages(bool pause);

    // Compact JSON text of a dictionary, keys in their order.
    static std::string jsonText(const PushDictionary& dictionary);
};

} // namespace kb::sdk
