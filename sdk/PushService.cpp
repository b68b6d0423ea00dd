/*
 * Stands in for a push service: it keeps settings, handlers, observers and triggers, and passes
 * messages on to the game. Messages from poll() and deliver() meet in arrive(), which either
 * dispatches them or parks them in m_waiting. Changes that could unblock parked messages, such as
 * endInit(), consent or unpausing, call flushWaiting(). State changes go from the worker, which
 * updates m_state under a mutex, to the main-thread queue, where observers run. Posted tasks
 * capture this, so the service must stay alive until they have run.
 */
#include "PushService.h"

#include "MainThreadQueue.h"
#include "SdkConfig.h"
#include "SdkWorker.h"

#include "engine/core/Log.h"

#include <cstdio>

namespace kb::sdk {

namespace {
// A stable id for this install of the app, like the one a push service hands out at registration.
std::string deviceUserId(const std::string& appId) {
    // Each byte is mixed in by xor and multiply, with unsigned wrap-around at 64 bits. Nothing
    // random or stored goes in, so the same app id gives the same result on every run.
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : appId + "|kerbloom-desktop") {
        h ^= c;
        h *= 1099511628211ull;
    }
    char buf[40];
    // Lays the 64 bits out in UUID form, using some twice: 0x0123456789abcdef becomes
    // 01234567-89ab-cdef-0123-456789abcdef. That is 36 characters plus the terminator, which fits
    // in buf.
    std::snprintf(buf, sizeof buf, "%08x-%04x-%04x-%04x-%012llx", unsigned(h >> 32),
                  unsigned(h >> 16) & 0xffff, unsigned(h) & 0xffff, unsigned(h >> 48) & 0xffff,
                  static_cast<unsigned long long>(h & 0xffffffffffffull));
    return buf;
}
} // namespace

PushService::PushService(const SdkConfig& config, SdkWorker& worker, MainThreadQueue& queue)
    : m_worker(worker), m_queue(queue) {
    // Without a data directory there is no inbox and poll() returns at once; deliver() works all
    // the same.
    if (!config.dataDir.empty())
        m_inbox = std::make_unique<PushInbox>(config.dataDir + "/push-inbox", config.pushListEveryFrames);
}

void PushService::sdkLog(PushLogLevel level, const std::string& line) const {
    if (level != PushLogLevel::None && level <= m_logLevel) kb::log(line);
}

// ---- settings ----

void PushService::setLogLevel(PushLogLevel logLevel, PushLogLevel visualLevel) {
    m_logLevel = logLevel;
    m_visualLevel = visualLevel;
}

void PushService::setRequiresUserPrivacyConsent(bool required) {
    m_requiresConsent = required;
    // Dropping the requirement can make the service ready. Setting it without consent makes
    // ready() false, and from then on messages wait.
    if (ready()) {
        registerDevice();
        flushWaiting();
    }
}

// Consent given before endInit() is only stored, and endInit() finds it there. Withdrawing it
// later holds back new messages but does not undo the registration.
void PushService::provideUserConsent(bool granted) {
    m_consent = granted;
    if (ready()) {
        registerDevice();
        flushWaiting();
    }
}

// ---- initialisation ----

void PushService::startInit(const std::string& appId, const std::string& senderId) {
    m_appId = appId;
    // Clears what an earlier, unfinished setup may have left. The handlers in use stay active
    // until endInit() replaces them.
    m_pendingReceived = nullptr;
    m_pendingOpened = nullptr;
    m_pendingInApp = nullptr;
    sdkLog(PushLogLevel::Verbose,
           "push: init with app id '" + logSafe(appId) + "'" +
               (senderId.empty() ? std::string() : ", sender id '" + logSafe(senderId) + "'"));
}

void PushService::setHandlers(NotificationReceivedHandler received, NotificationOpenedHandler opened,
                              InAppMessageClickHandler inAppClicked) {
    m_pendingReceived = std::move(received);
    m_pendingOpened = std::move(opened);
    m_pendingInApp = std::move(inAppClicked);
}

void PushService::endInit() {
    // All three are replaced together, so a handler not given since startInit() ends up empty
    // instead of keeping its older version.
    m_received = std::move(m_pendingReceived);
    m_opened = std::move(m_pendingOpened);
    m_inAppClicked = std::move(m_pendingInApp);
    m_initialized = true;
    ++m_initCount;
    // Registration and the parked messages are left for provideUserConsent() or
    // setRequiresUserPrivacyConsent(), whichever makes ready() true.
    if (m_requiresConsent && !m_consent) {
        sdkLog(PushLogLevel::Info, "push: waiting for the user's privacy consent");
        return;
    }
    registerDevice();
    flushWaiting();
}

void PushService::registerDevice() {
    // Happens once per service object: a second endInit(), even with another app id, raises no new
    // registration changes.
    if (m_registered) return;
    m_registered = true;
    // The device registers with the push service by itself; the observers hear of it later.
    std::string userId = deviceUserId(m_appId);
    // The id is worked out beforehand and captured by value, so the worker never reads m_appId,
    // which startInit() may change meanwhile.
    m_worker.post([this, userId] {
        raisePermissionChange({PushPermissionStatus::Authorized, true});
        raiseSubscriptionChange({userId, "desktop-" + userId, true, true});
    });
}

// ---- observers ----

int PushService::addPermissionObserver(PermissionObserver fn) {
    // The three observer lists share one counter, so an id is unique across them and
    // removeObserver() needs no type. The first id is 1.
    m_permissionObservers.emplace_back(++m_nextObserver, std::move(fn));
    return m_nextObserver;
}
int PushService::addSubscriptionObserver(SubscriptionObserver fn) {
    m_subscriptionObservers.emplace_back(++m_nextObserver, std::move(fn));
    return m_nextObserver;
}
int PushService::addEmailSubscriptionObserver(EmailSubscriptionObserver fn) {
    m_emailObservers.emplace_back(++m_nextObserver, std::move(fn));
    return m_nextObserver;
}
void PushService::removeObserver(int id) {
    auto match = [id](const auto& p) { return p.first == id; };
    std::erase_if(m_permissionObservers, match);
    std::erase_if(m_subscriptionObservers, match);
    std::erase_if(m_emailObservers, match);
}

PushPermissionSubscriptionState PushService::state() const {
    // Returns a copy made under the lock, as the worker may be changing m_state at the same time.
    std::lock_guard lock(m_stateMutex);
    return m_state;
}

void PushService::raisePermissionChange(PushPermissionState to) {
    m_worker.post([this, to] {
        PushPermissionStateChanges ch;
        {
            // The old value is read and the new one stored under a single lock, so "from" is
            // exactly what "to" replaced. The lock is released before observers run, so they may
            // call state().
            std::lock_guard lock(m_stateMutex);
            ch.from = m_state.permissionStatus;
            m_state.permissionStatus = to;
        }
        ch.to = to;
        m_queue.post([this, ch] {
            // If this check fails, the observers are not told, although m_state already holds the
            // new value.
            if (!detail::checkMainThread(m_queue.mainThread(), "a push permission change")) return;
            // Iterates over a copy, because an observer may add or remove observers while it runs.
            // One removed during the loop still receives this change.
            auto observers = m_permissionObservers;
            for (auto& [id, fn] : observers)
                if (fn) fn(ch);
        });
    });
}

void PushService::raiseSubscriptionChange(PushSubscriptionState to) {
    m_worker.post([this, to] {
        PushSubscriptionStateChanges ch;
        {
            std::lock_guard lock(m_stateMutex);
            ch.from = m_state.subscriptionStatus;
            m_state.subscriptionStatus = to;
        }
        ch.to = to;
        m_queue.post([this, ch] {
            if (!detail::checkMainThread(m_queue.mainThread(), "a push subscription change")) return;
            auto observers = m_subscriptionObservers;
            for (auto& [id, fn] : observers)
                if (fn) fn(ch);
        });
    });
}

void PushService::raiseEmailSubscriptionChange(PushEmailSubscriptionState to) {
    m_worker.post([this, to] {
        PushEmailSubscriptionStateChanges ch;
        {
            std::lock_guard lock(m_stateMutex);
            ch.from = m_state.emailSubscriptionStatus;
            m_state.emailSubscriptionStatus = to;
        }
        ch.to = to;
        m_queue.post([this, ch] {
            if (!detail::checkMainThread(m_queue.mainThread(), "a push e-mail subscription change")) return;
            auto observers = m_emailObservers;
            for (auto& [id, fn] : observers)
                if (fn) fn(ch);
        });
    });
}

// ---- triggers ----

void PushService::addTrigger(const std::string& key, const nlohmann::json& value) {
    // dump() writes the value as JSON, so a string keeps its quotes: level=3 for a number,
    // name="x" for a string.
    m_triggerLog.push_back("add " + key + "=" + value.dump());
    m_triggers[key] = value;
}

std::optional<nlohmann::json> PushService::getTriggerValue(const std::string& key) const {
    // Reads are logged as well, which is why m_triggerLog is mutable. A trigger stored as JSON
    // null comes back as a value; nullopt means that there is no such key.
    m_triggerLog.push_back("get " + key);
    auto it = m_triggers.find(key);
    if (it == m_triggers.end()) return std::nullopt;
    return it->second;
}

void PushService::addTriggers(const std::map<std::string, nlohmann::json>& triggers) {
    for (auto& [k, v] : triggers)
        addTrigger(k, v);
}

void PushService::removeTriggerForKey(const std::string& key) {
    // Logged even when the key isn't there, in which case the erase does nothing.
    m_triggerLog.push_back("remove " + key);
    m_triggers.erase(key);
}

void PushService::removeTriggersForKeys(const std::vector<std::string>& keys) {
    for (auto& k : keys)
        removeTriggerForKey(k);
}

void PushService::pauseInAppMessages(bool pause) {
    m_triggerLog.push_back(pause ? "pause true" : "pause false");
    m_inAppPaused = pause;
    if (!pause) flushWaiting();
}

// ---- delivery ----

void PushService::deliver(PushMessage message, std::string notificationId) {
    // Everything is moved into the tasks, so the caller's objects need not outlive the call. The
    // lambdas are mutable because a const capture would be copied instead of moved.
    m_worker.post([this, message = std::move(message), notificationId = std::move(notificationId)]() mutable {
        m_queue.post(
            [this, message = std::move(message), notificationId = std::move(notificationId)]() mutable {
                if (!detail::checkMainThread(m_queue.mainThread(), "a push message")) return;
                arrive(std::move(message), std::move(notificationId));
            });
    });
}

void PushService::poll(int64_t frame) {
    // Files wait in the folder until the game has set the SDK up.
    if (!m_inbox || !ready()) return;
    // A handler may withdraw consent halfway through this loop. arrive() tests ready() again for
    // each message, so the rest are parked rather than lost.
    for (auto& m : m_inbox->poll(frame)) {
        std::string id = m.fileName.substr(0, m.fileName.size() - 5); // without ".json"
        arrive(std::move(m.message), std::move(id));
    }
}

void PushService::arrive(PushMessage message, std::string notificationId) {
    // Messages without an id are named local-1, local-2 and so on; those with an id don't use up a
    // number.
    if (notificationId.empty()) notificationId = "local-" + std::to_string(m_nextId++);
    // Pausing holds back in-app clicks only, so a notification that arrives later can overtake a
    // parked click.
    bool blocked = !ready() || (message.kind == PushMessageKind::InApp && m_inAppPaused);
    if (blocked) {
        m_waiting.emplace_back(std::move(message), std::move(notificationId));
        return;
    }
    dispatch(message, notificationId);
}

void PushService::flushWaiting() {
    std::deque<std::pair<PushMessage, std::string>> later;
    // The list is taken out first because a handler called below may come back into this class and
    // change m_waiting, which would break a loop running over it.
    auto waiting = std::move(m_waiting);
    m_waiting.clear();
    for (auto& [m, id] : waiting) {
        // Tested for each message, not once: if the first click's handler pauses in-app messages,
        // the second click goes to later.
        bool blocked = !ready() || (m.kind == PushMessageKind::InApp && m_inAppPaused);
        if (blocked)
            later.emplace_back(std::move(m), std::move(id));
        else
            dispatch(m, id);
    }
    // Those still blocked go back in their old order, behind anything parked while the loop ran.
    for (auto& w : later)
        m_waiting.push_back(std::move(w));
}

void PushService::dispatch(const PushMessage& m, const std::string& notificationId) {
    // Counts the message even if no handler is set for its kind; it is then dropped, not parked
    // again.
    ++m_delivered;
    sdkLog(PushLogLevel::Verbose,
           std::string("push: delivering ") + pushMessageKindName(m.kind) + " message " + logSafe(notificationId));
    switch (m.kind) {
    case PushMessageKind::Receive: {
        PushNotification n{{notificationId, m.body, m.data}, m_inFocus, true};
        if (m_received) m_received(n);
        break;
    }
    case PushMessageKind::Open: {
        // An opened notification was shown by the system, whatever the in-focus mode.
        PushOpenedResult r{{{notificationId, m.body, m.data}, PushDisplayType::Notification, false},
                           {m.button}};
        if (m_opened) m_opened(r);
        break;
    }
    case PushMessageKind::InApp:
        // The handler gets only the click name; for this kind the notification id appears just in
        // the log.
        if (m_inAppClicked) m_inAppClicked({m.click});
        break;
    }
}

} // namespace kb::sdk
