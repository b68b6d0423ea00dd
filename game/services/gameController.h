#pragma once
// The push controller: sets the push SDK up when it starts, and turns the deep links that opened
// notifications and clicked in-app messages carry into the flags "leveloff" / "caroff" (and, for
// an in-app click, the scene at once). Its three notification handlers are static — they stay
// registered with the push SDK for as long as it is installed (the whole process in the game),
// after the controller's scene has gone; the observers are bound to this object and stop with it.
#include "engine/core/Api.h"
#include "sdk/PushTypes.h"

#include <optional>
#include <string>

namespace kb::game {

class gameController : public Component {
  public:
    // Scene settings.
    std::string email = "Email Address";
    std::string externalId = "External User ID";
    std::string idd; // the push service's application id

    static std::optional<std::string> extraMessage;
    static bool requiresUserPrivacyConsent;
    static gameController* Instance();

    static void HandleNotificationReceived(const sdk::PushNotification& notification);
    static void HandleNotificationOpened(const sdk::PushOpenedResult& result);
    static void HandlerInAppMessageClicked(const sdk::InAppMessageAction& action);

    void Push_permissionObserver(const sdk::PushPermissionStateChanges& stateChanges);
    void Push_subscriptionObserver(const sdk::PushSubscriptionStateChanges& stateChanges);
    void Push_emailSubscriptionObserver(const sdk::PushEmailSubscriptionStateChanges& stateChanges);
    void PushInAppMessageTriggerExamples();

    void start() override;
    void onDestroy() override;
    static void describe(ClassBuilder<gameController>& c);

  private:
    int m_observers[3] = {0, 0, 0};
};

} // namespace kb::game
