/*
 * Connects the game to the push SDK: start() configures it, registers the message handlers and
 * then adds three state observers. Messages reach static handlers, which log them, keep the latest
 * text in `extraMessage` and turn "level" or "car" requests into preference flags, in one case
 * with a scene load as well. State changes reach the observers through a guarded reference to the
 * controller and are only logged. onDestroy() takes the observers off again, while the static
 * handlers stay registered.
 */
#include "gameController.h"

#include "game/state/GameState.h"

#include "sdk/Push.h"

namespace kb::game {

// Text of the latest message event, shared by the static handlers. It outlives a controller, which
// is why start() empties it.
std::optional<std::string> gameController::extraMessage;
// Read once, in start(), so a change made after that does not reach the SDK from here.
bool gameController::requiresUserPrivacyConsent = false;

namespace {
// The controller an engine has recorded (one engine is the game's process): none at first.
struct Recorded {
    // May be empty or refer to a controller already waiting for destruction; Instance() tests for
    // both before using it.
    Ref<gameController> controller;
};

const char* trueFalse(bool b) { return b ? "True" : "False"; }

// Only the presence of the key matters, whatever its value.
bool hasKey(const std::optional<sdk::PushDictionary>& data, const char* key) {
    // Data that is not a JSON object, such as an array, counts as not having the key.
    return data && data->is_object() && data->contains(key);
}
} // namespace

// Returns the recorded controller while it is usable; otherwise searches for one, records it and
// keeps its object across scene loads. The result is null when there is no current engine or the
// search finds nothing, and in the latter case the next call searches again.
gameController* gameController::Instance() {
    Engine* e = Engine::current();
    if (!e) return nullptr;
    Ref<gameController>& recorded = e->context<Recorded>().controller;
    if (gameController* c = recorded.get())
        if (!c->gameObject().destroyPending()) return c;
    gameController* found = e->findObjectOfType<gameController>();
    if (found) {
        recorded = found;
        e->dontDestroyOnLoad(&found->gameObject());
    }
    return found;
}

void gameController::start() {
    extraMessage.reset();
    sdk::Push::setLogLevel(sdk::PushLogLevel::Verbose, sdk::PushLogLevel::None);
    // Set ahead of the init chain, so the consent rule is in place when the SDK starts up.
    sdk::Push::setRequiresUserPrivacyConsent(requiresUserPrivacyConsent);
    sdk::Push::startInit(idd)
        .handleNotificationReceived(&gameController::HandleNotificationReceived)
        .handleNotificationOpened(&gameController::HandleNotificationOpened)
        .handleInAppMessageClicked(&gameController::HandlerInAppMessageClicked)
        .endInit();
    // A notification that arrives while the game is in front shows as a system notification.
    sdk::Push::setInFocusDisplaying(sdk::PushDisplayType::Notification);

    // The observers capture this Ref and not `this`: a callback that comes after the controller is
    // gone gets null and does nothing.
    Ref<gameController> self(this);
    m_observers[0] = sdk::Push::addPermissionObserver([self](const sdk::PushPermissionStateChanges& ch) {
        if (auto* c = self.get()) c->Push_permissionObserver(ch);
    });
    m_observers[1] = sdk::Push::addSubscriptionObserver([self](const sdk::PushSubscriptionStateChanges& ch) {
        if (auto* c = self.get()) c->Push_subscriptionObserver(ch);
    });
    m_observers[2] =
        sdk::Push::addEmailSubscriptionObserver([self](const sdk::PushEmailSubscriptionStateChanges& ch) {
            if (auto* c = self.get()) c->Push_emailSubscriptionObserver(ch);
        });

    (void)sdk::Push::getPermissionSubscriptionState();
    PushInAppMessageTriggerExamples();
}

void gameController::onDestroy() {
    for (int& id : m_observers) {
        // Zero stands for no registration and is skipped. Clearing the slot afterwards keeps a
        // repeated call from removing the same id twice.
        if (id) sdk::Push::removeObserver(id);
        id = 0;
    }
}

// Adds three triggers and removes all three again, so none of them remains on return; the last
// call leaves in-app messages unpaused.
void gameController::PushInAppMessageTriggerExamples() {
    sdk::Push::addTrigger("key", "value");
    (void)sdk::Push::getTriggerValue("key");
    sdk::Push::addTriggers({{"key1", "value1"}, {"key2", 2}});
    sdk::Push::removeTriggerForKey("key");
    sdk::Push::removeTriggersForKeys({"key1", "key2"});
    sdk::Push::pauseInAppMessages(false);
}

// ---- static handlers: no controller state, so they outlive the controller's scene ----
// What a message carries comes from outside the game: it reaches the log through logSafe(), so a
// body cannot forge a line of its own; extraMessage keeps the text as it came.

void gameController::HandleNotificationReceived(const sdk::PushNotification& notification) {
    const sdk::PushPayload& payload = notification.payload;
    log("HandleNotificationReceived body: " + logSafe(payload.body));
    log(std::string("displayType: ") + sdk::pushDisplayTypeName(notification.displayType));
    extraMessage = "Notification received with text: " + payload.body;
    if (payload.additionalData)
        log("[HandleNotificationReceived] message " + logSafe(payload.body) +
            ", additionalData: " + logSafe(sdk::Push::jsonText(*payload.additionalData)));
    else
        log("[HandleNotificationReceived] Additional Data == null");
}

void gameController::HandleNotificationOpened(const sdk::PushOpenedResult& result) {
    const sdk::PushPayload& payload = result.notification.payload;
    log("HandleNotificationOpened body: " + logSafe(payload.body));
    // Holds only until a button is recognised below: opening "Hi" through button "b1" ends with
    // "Pressed ButtonId: b1".
    extraMessage = "Notification opened with text: " + payload.body;
    if (payload.additionalData)
        log("[HandleNotificationOpened] message " + logSafe(payload.body) +
            ", additionalData: " + logSafe(sdk::Push::jsonText(*payload.additionalData)));
    else
        log("[HandleNotificationOpened] Additional Data == null");
    // Tapping the notification itself is no deep link; only one of its buttons is.
    if (!result.action.actionId) return;
    extraMessage = "Pressed ButtonId: " + *result.action.actionId;
    if (!payload.additionalData) return;
    // The two keys are tested independently, so one payload can set both flags. No scene is loaded
    // here; the level flag waits until the level grid's start() finds it pending and marks it
    // consumed.
    if (hasKey(payload.additionalData, "level")) prefs().setInt(state::kLevelOff, state::kDeepLinkPending);
    if (hasKey(payload.additionalData, "car")) prefs().setInt(state::kCarOff, state::kDeepLinkPending);
}

void gameController::HandlerInAppMessageClicked(const sdk::InAppMessageAction& action) {
    std::string message = "In-App Message opened with action.clickName " + action.clickName;
    log(logSafe(message));
    extraMessage = message;
    if (action.clickName == "level") {
        // The flag is stored before the load is requested, so the level grid finds it pending when
        // it starts.
        prefs().setInt(state::kLevelOff, state::kDeepLinkPending);
        loadScene(std::string(state::kLevelSelect));
    } else if (action.clickName == "car") {
        prefs().setInt(state::kCarOff, state::kDeepLinkPending);
        loadScene(std::string(state::kCarSelection));
    }
}

// ---- observers: log only ----

void gameController::Push_subscriptionObserver(const sdk::PushSubscriptionStateChanges& stateChanges) {
    log("SUBSCRIPTION stateChanges: " + logSafe(stateChanges.toString()));
    log("SUBSCRIPTION stateChanges.to.userId: " + logSafe(stateChanges.to.userId));
    log(std::string("SUBSCRIPTION stateChanges.to.subscribed: ") + trueFalse(stateChanges.to.subscribed));
}

void gameController::Push_permissionObserver(const sdk::PushPermissionStateChanges& stateChanges) {
    log(std::string("PERMISSION stateChanges.from.status: ") +
        sdk::pushPermissionStatusName(stateChanges.from.status));
    log(std::string("PERMISSION stateChanges.to.status: ") +
        sdk::pushPermissionStatusName(stateChanges.to.status));
}

void gameController::Push_emailSubscriptionObserver(
    const sdk::PushEmailSubscriptionStateChanges& stateChanges) {
    log("EMAIL stateChanges.from.status: " + logSafe(stateChanges.from.emailUserId) + ", " +
        logSafe(stateChanges.from.emailAddress));
    log("EMAIL stateChanges.to.status: " + logSafe(stateChanges.to.emailUserId) + ", " +
        logSafe(stateChanges.to.emailAddress));
}

void gameController::describe(ClassBuilder<gameController>& c) {
    // `idd` is the value start() hands to startInit(). The static handlers need no entry here,
    // since start() passes them to the SDK as function pointers.
    c.field("email", &gameController::email)
        .field("externalId", &gameController::externalId)
        .field("idd", &gameController::idd);
    c.method("PushInAppMessageTriggerExamples", &gameController::PushInAppMessageTriggerExamples);
}

} // namespace kb::game
