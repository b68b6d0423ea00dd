/*
 * Imitates the Java objects behind toasts and share intents, and keeps what they did in a
 * per-engine record. An intent gathers its action, type and extras through call(); startActivity
 * then reads them back into a share record, stores it and passes it to the share handler. The
 * drawing side asks for the visible toast or share at a given time, so that time must come from
 * the same clock as now().
 */
#include "AndroidBridge.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

#include <mutex>

namespace kb::sdk {

namespace {

constexpr const char* kIntent = "android.content.Intent";
constexpr const char* kActivity = "android.app.Activity";
constexpr const char* kToast = "android.widget.Toast";

// What the bridge has done in one engine (the game's process on a phone), kept in its context.
struct Bridge {
    explicit Bridge(Engine& e) : engine(e) {}
    Engine& engine;
    // Recursive because currentActivity() creates the activity while holding the lock, and that
    // constructor calls record(), which locks again; a plain mutex could deadlock there.
    std::recursive_mutex mutex;
    std::vector<Toast> toasts;
    std::vector<ShareRecord> shares;
    std::vector<std::string> calls;
    std::function<void(const ShareRecord&)> shareHandler;
    std::function<double()> clock;
    std::shared_ptr<AndroidJavaObject> activity;
};
// The bridge of the engine running on this thread; none without one (calls then do nothing).
Bridge* bridge() {
    Engine* e = Engine::current();
    return e ? &e->context<Bridge>() : nullptr;
}

// These give the accessors something to return by reference when no engine is running.
const std::vector<Toast> kNoToasts;
const std::vector<ShareRecord> kNoShares;
const std::vector<std::string> kNoCalls;

void record(const std::string& cls, const std::string& member) {
    Bridge* b = bridge();
    if (!b) return;
    std::lock_guard lock(b->mutex);
    b->calls.push_back(cls + "." + member);
}

// Null when the value holds another type, so callers can test the type and fetch the text in one
// step.
const std::string* asString(const JavaValue& v) { return std::get_if<std::string>(&v); }

} // namespace

// ---- objects ----

AndroidJavaObject::AndroidJavaObject(std::string className, std::vector<JavaValue> constructorArgs)
    : m_className(std::move(className)) {
    record(m_className, "<init>");
    // new Intent(action) is the one constructor form the game could use.
    if (m_className == kIntent && !constructorArgs.empty())
        if (auto* a = asString(constructorArgs[0])) m_action = *a;
}

std::string AndroidJavaObject::stringExtra(const std::string& key) const {
    // Searched newest first, so a repeated putExtra on one key wins over the older one. A value
    // that is not a string is passed over, and an older string under the same key can still be
    // returned.
    for (auto it = m_extras.rbegin(); it != m_extras.rend(); ++it)
        if (it->first == key)
            if (auto* s = asString(it->second)) return *s;
    return {};
}

JavaValue AndroidJavaObject::call(const std::string& method, std::vector<JavaValue> args) {
    record(m_className, method);
    // Logged before the arguments are checked, so calls that end in a warning are in the record
    // too.
    m_calls.push_back({method, args});
    if (m_className == kIntent) {
        if (method == "setAction" && args.size() == 1 && asString(args[0]))
            m_action = *asString(args[0]);
        else if (method == "setType" && args.size() == 1 && asString(args[0]))
            m_type = *asString(args[0]);
        else if (method == "putExtra" && args.size() == 2 && asString(args[0]))
            m_extras.emplace_back(*asString(args[0]), args[1]);
        else if (method == "getAction")
            return m_action;
        else if (method == "getType")
            return m_type;
        else if (method == "getStringExtra" && args.size() == 1 && asString(args[0]))
            return stringExtra(*asString(args[0]));
        else
            logWarning("android bridge: " + m_className + "." + method +
                       " has no desktop behaviour (or wrong arguments)");
        // Setters land here with an empty value, as does the unsupported case after its warning;
        // the getters have returned already.
        return {};
    }
    if (m_className == kActivity) {
        if (method == "startActivity" && args.size() == 1) {
            // There are two null cases: get_if gives null if the argument is not an object, and
            // the shared pointer inside may itself be empty. Both are tested before className() is
            // read.
            auto* intent = std::get_if<std::shared_ptr<AndroidJavaObject>>(&args[0]);
            if (!intent || !*intent || (*intent)->className() != kIntent) {
                logWarning("android bridge: startActivity needs an android.content.Intent");
                return {};
            }
            const AndroidJavaObject& in = **intent;
            if (in.intentAction() != AndroidBridge::kActionSend) {
                logWarning("android bridge: no desktop activity handles the intent action '" +
                           in.intentAction() + "'");
                return {};
            }
            ShareRecord rec{in.intentAction(), in.intentType(), in.stringExtra(AndroidBridge::kExtraSubject),
                            in.stringExtra(AndroidBridge::kExtraText), AndroidBridge::now()};
            // The handler is copied under the lock and called after it is released, so it can run
            // long or call back into the bridge without holding up other threads.
            std::function<void(const ShareRecord&)> handler;
            if (Bridge* b = bridge()) {
                std::lock_guard lock(b->mutex);
                b->shares.push_back(rec);
                handler = b->shareHandler;
            }
            if (handler) handler(rec);
            return {};
        }
        // Reached for any other activity method, and for startActivity with a wrong argument
        // count.
        logWarning("android bridge: " + m_className + "." + method +
                   " has no desktop behaviour (or wrong arguments)");
    }
    return {};
}

// ---- classes ----

JavaValue AndroidJavaClass::getStatic(const std::string& field) const {
    record(m_className, field);
    if (m_className == kIntent) {
        if (field == "ACTION_SEND") return std::string(AndroidBridge::kActionSend);
        if (field == "EXTRA_SUBJECT") return std::string(AndroidBridge::kExtraSubject);
        if (field == "EXTRA_TEXT") return std::string(AndroidBridge::kExtraText);
    } else if (m_className == kToast) {
        if (field == "LENGTH_LONG") return 1;
        if (field == "LENGTH_SHORT") return 0;
    }
    logWarning("android bridge: no static field " + m_className + "." + field + " on the desktop");
    return {};
}

std::shared_ptr<AndroidJavaObject> AndroidJavaClass::currentActivity() {
    Bridge* b = bridge();
    // Without an engine there is nowhere to keep the activity, so every call makes a new one.
    if (!b) return std::make_shared<AndroidJavaObject>(kActivity);
    std::lock_guard lock(b->mutex);
    if (!b->activity) b->activity = std::make_shared<AndroidJavaObject>(kActivity);
    return b->activity;
}

// ---- toast ----

void LongToast(const std::string& text) {
    // makeText(activity, text, LENGTH_LONG).show(), run on the activity's UI thread on a phone.
    record(kToast, "makeText");
    record(kToast, "show");
    double at = AndroidBridge::now();
    Bridge* b = bridge();
    if (!b) {
        logWarning("android bridge: no engine is running; the toast '" + text + "' is not shown");
        return;
    }
    std::lock_guard lock(b->mutex);
    b->toasts.push_back({text, at});
}

// ---- records ----

const std::vector<Toast>& AndroidBridge::toasts() {
    // Refers to the live list, so later toasts appear in it and clearRecords() empties it; copy it
    // to keep a snapshot.
    Bridge* b = bridge();
    return b ? b->toasts : kNoToasts;
}
const std::vector<ShareRecord>& AndroidBridge::shares() {
    Bridge* b = bridge();
    return b ? b->shares : kNoShares;
}
const std::vector<std::string>& AndroidBridge::callLog() {
    Bridge* b = bridge();
    return b ? b->calls : kNoCalls;
}

void AndroidBridge::clearRecords() {
    if (Engine* e = Engine::current()) clearRecords(*e);
}

void AndroidBridge::clearRecords(Engine& engine) {
    auto& b = engine.context<Bridge>();
    std::lock_guard lock(b.mutex);
    b.toasts.clear();
    b.shares.clear();
    b.calls.clear();
    // A new session gets a new activity, as after a restart of the app.
    b.activity.reset();
}

const Toast* AndroidBridge::visibleToast(double nowSeconds) {
    // Toasts queue on Android: each starts when it was made or when the one before it ended.
    Bridge* b = bridge();
    if (!b) return nullptr;
    std::lock_guard lock(b->mutex);
    // Earlier than any real time, so the first toast starts at its own shownAt. Toasts made at 10
    // and 11 show from 10 to 13.5 and from 13.5 to 17; the end is exclusive, so at 13.5 the second
    // one is returned.
    double end = -1e300;
    for (const Toast& t : b->toasts) {
        double start = std::max(t.shownAt, end);
        end = start + kToastSeconds;
        if (nowSeconds >= start && nowSeconds < end) return &t;
    }
    return nullptr;
}

const ShareRecord* AndroidBridge::visibleShare(double nowSeconds) {
    Bridge* b = bridge();
    if (!b) return nullptr;
    std::lock_guard lock(b->mutex);
    if (b->shares.empty()) return nullptr;
    // Shares do not queue: a new one replaces the last at once, even within its 3.5 seconds.
    const ShareRecord& s = b->shares.back();
    return nowSeconds >= s.startedAt && nowSeconds < s.startedAt + kToastSeconds ? &s : nullptr;
}

void AndroidBridge::setShareHandler(std::function<void(const ShareRecord&)> handler) {
    if (Engine* e = Engine::current()) setShareHandler(*e, std::move(handler));
}

void AndroidBridge::setShareHandler(Engine& engine, std::function<void(const ShareRecord&)> handler) {
    auto& b = engine.context<Bridge>();
    std::lock_guard lock(b.mutex);
    b.shareHandler = std::move(handler);
}

void AndroidBridge::setClock(std::function<double()> nowSeconds) {
    Bridge* b = bridge();
    if (!b) return;
    std::lock_guard lock(b->mutex);
    b->clock = std::move(nowSeconds);
}

double AndroidBridge::now() {
    Bridge* b = bridge();
    if (!b) return 0;
    // Copied out so that the clock runs without the lock held; an empty function means the
    // engine's unscaled time.
    std::function<double()> clock;
    {
        std::lock_guard lock(b->mutex);
        clock = b->clock;
    }
    return clock ? clock() : b->engine.unscaledTime();
}

} // namespace kb::sdk
