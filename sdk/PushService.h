#pragma once
// The push stand-in behind the Push facade: its settings, the handlers and observers the game
// registered, the in-app triggers, and delivery. Messages come from the inbox (desktop) or from
// deliver() (tests, any thread); they are handed to the game only on the main thread, only after
// initialisation has ended (and consent, when it is required, was given), and in-app clicks only
// while in-app messages are not paused. Until then they wait.
#include "PushInbox.h"
#include "PushTypes.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kb::sdk {

class SdkWorker;
class MainThreadQueue;
struct SdkConfig;

using NotificationReceivedHandler = std::function<void(const PushNotification&)>;
using NotificationOpenedHandler = std::function<void(const PushOpenedResult&)>;
using InAppMessageClickHandler = std::function<void(const InAppMessageAction&)>;
using PermissionObserver = std::function<void(const PushPermissionStateChanges&)>;
using SubscriptionObserver = std::function<void(const PushSubscriptionStateChanges&)>;
using EmailSubscriptionObserver = std::function<void(const PushEmailSubscriptionStateChanges&)>;

class PushService {
  public:
    PushService(const SdkConfig& config, SdkWorker& worker, MainThreadQueue& queue);
    PushService(const PushService&) = delete;
    PushService& operator=(const PushService&) = delete;

    // ---- settings ----
    void setLogLevel(PushLogLevel logLevel, PushLogLevel visualLevel);
    PushLogLevel logLevel() const { return m_logLevel; }
    PushLogLevel visualLevel() const { return m_visualLevel; }
    void setRequiresUserPrivacyConsent(bool required);
    bool requiresUserPrivacyConsent() const { return m_requiresConsent; }
    void provideUserConsent(bool granted);
    bool userProvidedPrivacyConsent() const { return m_consent; }
    void setInFocusDisplaying(PushDisplayType type) { m_inFocus = type; }
    PushDisplayType inFocusDisplaying() const { return m_inFocus; }

    // ---- initialisation: begin, the three handlers, end ----
    void startInit(const std::string& appId, const std::string& senderId);
    void setHandlers(NotificationReceivedHandler received, NotificationOpenedHandler opened,
                     InAppMessageClickHandler inAppClicked);
    void endInit();
    bool initialized() const { return m_initialized; }
    const std::string& appId() const { return m_appId; }
    int initCount() const { return m_initCount; }
    bool hasReceivedHandler() const { return bool(m_received); }
    bool hasOpenedHandler() const { return bool(m_opened); }
    bool hasInAppClickHandler() const { return bool(m_inAppClicked); }

    // ---- observers: called on the main thread with each change; ids for removal ----
    int addPermissionObserver(PermissionObserver fn);
    int addSubscriptionObserver(SubscriptionObserver fn);
    int addEmailSubscriptionObserver(EmailSubscriptionObserver fn);
    void removeObserver(int id);
    size_t observerCount() const {
        return m_permissionObservers.size() + m_subscriptionObservers.size() + m_emailObservers.size();
    }
    PushPermissionSubscriptionState state() const;

    // ---- in-app triggers ----
    void addTrigger(const std::string& key, const nlohmann::json& value);
    std::optional<nlohmann::json> getTriggerValue(const std::string& key) const;
    void addTriggers(const std::map<std::string, nlohmann::json>& triggers);
    void removeTriggerForKey(const std::string& key);
    void removeTriggersForKeys(const std::vector<std::string>& keys);
    const std::map<std::string, nlohmann::json>& triggers() const { return m_triggers; }
    // Every trigger operation, for tests: "add key=\"value\"", "get key", "remove key", "pause false".
    const std::vector<std::string>& triggerLog() const { return m_triggerLog; }
    void pauseInAppMessages(bool pause);
    bool inAppMessagesPaused() const { return m_inAppPaused; }

    // ---- scripted side (tests, tools): any thread; raised on the worker, handed to the main thread ----
    void deliver(PushMessage message, std::string notificationId = {});
    void raisePermissionChange(PushPermissionState to);
    void raiseSubscriptionChange(PushSubscriptionState to);
    void raiseEmailSubscriptionChange(PushEmailSubscriptionState to);

    // ---- the SDK system, once a frame on the main thread ----
    void poll(int64_t frame);
    PushInbox* inbox() { return m_inbox.get(); }
    int delivered() const { return m_delivered; }
    size_t waiting() const { return m_waiting.size(); }

  private:
    bool ready() const { return m_initialized && (!m_requiresConsent || m_consent); }
    void arrive(PushMessage message, std::string notificationId); // main thread
    void dispatch(const PushMessage& message, const std::string& notificationId);
    void flushWaiting();
    void registerDevice();
    void sdkLog(PushLogLevel level, const std::string& line) const;

    SdkWorker& m_worker;
    MainThreadQueue& m_queue;
    std::unique_ptr<PushInbox> m_inbox;
    PushLogLevel m_logLevel = PushLogLevel::Warn;
    PushLogLevel m_visualLevel = PushLogLevel::None;
    bool m_requiresConsent = false;
    bool m_consent = false;
    PushDisplayType m_inFocus = PushDisplayType::InAppAlert;
    std::string m_appId;
    bool m_initialized = false;
    bool m_registered = false;
    int m_initCount = 0;
    NotificationReceivedHandler m_received, m_pendingReceived;
    NotificationOpenedHandler m_opened, m_pendingOpened;
    InAppMessageClickHandler m_inAppClicked, m_pendingInApp;
    int m_nextObserver = 0;
    std::vector<std::pair<int, PermissionObserver>> m_permissionObservers;
    std::vector<std::pair<int, SubscriptionObserver>> m_subscriptionObservers;
    std::vector<std::pair<int, EmailSubscriptionObserver>> m_emailObservers;
    mutable std::mutex m_stateMutex; // the state is changed on the worker
    PushPermissionSubscriptionState m_state;
    std::map<std::string, nlohmann::json> m_triggers;
    bool m_inAppPaused = false;
    mutable std::vector<std::string> m_triggerLog;
    std::deque<std::pair<PushMessage, std::string>> m_waiting;
    int m_delivered = 0;
    int m_nextId = 1;
};

} // namespace kb::sdk
