/*
 * Forwards push calls to the current installation's PushService, looked up anew each time, so a
 * call made before an SDK is installed is dropped, not kept for later. Initialisation has an
 * order: constructing the builder starts it, the handle methods store handlers in the builder, and
 * endInit() passes them on and finishes.
 */
#include "Push.h"

#include "SdkRuntime.h"

namespace kb::sdk {

namespace {
PushService* service() {
    auto* rt = SdkRuntime::current();
    return rt ? &rt->push() : nullptr;
}
} // namespace

PushInitBuilder::PushInitBuilder(std::string appId, std::string senderId) {
    // The service hears of the start here, before the builder has any handlers.
    if (auto* s = service()) s->startInit(appId, senderId);
}
// A second call replaces the earlier handler; nothing reaches the service until endInit().
PushInitBuilder& PushInitBuilder::handleNotificationReceived(NotificationReceivedHandler h) {
    m_received = std::move(h);
    return *this;
}
PushInitBuilder& PushInitBuilder::handleNotificationOpened(NotificationOpenedHandler h) {
    m_opened = std::move(h);
    return *this;
}
PushInitBuilder& PushInitBuilder::handleInAppMessageClicked(InAppMessageClickHandler h) {
    m_inApp = std::move(h);
    return *this;
}
void PushInitBuilder::endInit() {
    if (auto* s = service()) {
        // Handlers go in before the service's endInit(), so they are in place when initialisation
        // finishes. One that was not set arrives as an empty function. They are moved out, so a
        // builder is good for one endInit().
        s->setHandlers(std::move(m_received), std::move(m_opened), std::move(m_inApp));
        s->endInit();
    }
}

void Push::setLogLevel(PushLogLevel logLevel, PushLogLevel visualLevel) {
    if (auto* s = service()) s->setLogLevel(logLevel, visualLevel);
}
void Push::setRequiresUserPrivacyConsent(bool required) {
    if (auto* s = service()) s->setRequiresUserPrivacyConsent(required);
}
void Push::provideUserConsent(bool granted) {
    if (auto* s = service()) s->provideUserConsent(granted);
}
PushInitBuilder Push::startInit(const std::string& appId, const std::string& senderId) {
    return PushInitBuilder(appId, senderId);
}
void Push::setInFocusDisplaying(PushDisplayType type) {
    if (auto* s = service()) s->setInFocusDisplaying(type);
}
int Push::addPermissionObserver(PermissionObserver fn) {
    auto* s = service();
    // Without an SDK the observer is discarded and the id is 0; installing one later does not
    // bring it back.
    return s ? s->addPermissionObserver(std::move(fn)) : 0;
}
int Push::addSubscriptionObserver(SubscriptionObserver fn) {
    auto* s = service();
    return s ? s->addSubscriptionObserver(std::move(fn)) : 0;
}
int Push::addEmailSubscriptionObserver(EmailSubscriptionObserver fn) {
    auto* s = service();
    return s ? s->addEmailSubscriptionObserver(std::move(fn)) : 0;
}
void Push::removeObserver(int id) {
    if (auto* s = service()) s->removeObserver(id);
}
PushPermissionSubscriptionState Push::getPermissionSubscriptionState() {
    auto* s = service();
    return s ? s->state() : PushPermissionSubscriptionState{};
}
void Push::addTrigger(const std::string& key, const nlohmann::json& value) {
    if (auto* s = service()) s->addTrigger(key, value);
}
std::optional<nlohmann::json> Push::getTriggerValue(const std::string& key) {
    auto* s = service();
    return s ? s->getTriggerValue(key) : std::nullopt;
}
void Push::addTriggers(const std::map<std::string, nlohmann::json>& triggers) {
    if (auto* s = service()) s->addTriggers(triggers);
}
void Push::removeTriggerForKey(const std::string& key) {
    if (auto* s = service()) s->removeTriggerForKey(key);
}
void Push::removeTriggersForKeys(const std::vector<std::string>& keys) {
    if (auto* s = service()) s->removeTriggersForKeys(keys);
}
void Push::pauseInAppMessages(bool pause) {
    if (auto* s = service()) s->pauseInAppMessages(pause);
}

std::string Push::jsonText(const PushDictionary& dictionary) {
    // The -1 keeps the text on one line, false leaves non-ASCII characters as UTF-8, and replace
    // substitutes U+FFFD for invalid UTF-8, where the default handler would throw.
    return dictionary.dump(-1, ' ', false, PushDictionary::error_handler_t::replace);
}

} // namespace kb::sdk
