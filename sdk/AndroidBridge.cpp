#include "AndroidBridge.h"

#include "engine/core/Log.h"

#include <chrono>
#include <mutex>

namespace kb::sdk {

namespace {

constexpr const char* kIntent = "android.content.Intent";
constexpr const char* kActivity = "android.app.Activity";
constexpr const char* kToast = "android.widget.Toast";

struct Bridge {
    std::recursive_mutex mutex;
    std::vector<Toast> toasts;
    std::vector<ShareRecord> shares;
    std::vector<std::string> calls;
    std::function<void(const ShareRecord&)> shareHandler;
    std::function<double()> clock;
    std::shared_ptr<AndroidJavaObject> activity;
};
Bridge& bridge() {
    static Bridge b;
    return b;
}

void record(const std::string& cls, const std::string& member) {
    auto& b = bridge();
    std::lock_guard lock(b.mutex);
    b.calls.push_back(cls + "." + member);
}

double steadySeconds() {
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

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
    for (auto it = m_extras.rbegin(); it != m_extras.rend(); ++it)
        if (it->first == key)
            if (auto* s = asString(it->second)) return *s;
    return {};
}

JavaValue AndroidJavaObject::call(const std::string& method, std::vector<JavaValue> args) {
    record(m_className, method);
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
        return {};
    }
    if (m_className == kActivity) {
        if (method == "startActivity" && args.size() == 1) {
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
            std::function<void(const ShareRecord&)> handler;
            {
                auto& b = bridge();
                std::lock_guard lock(b.mutex);
                b.shares.push_back(rec);
                handler = b.shareHandler;
            }
            if (handler) handler(rec);
            return {};
        }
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
    auto& b = bridge();
    std::lock_guard lock(b.mutex);
    if (!b.activity) b.activity = std::make_shared<AndroidJavaObject>(kActivity);
    return b.activity;
}

// ---- toast ----

void LongToast(const std::string& text) {
    // makeText(activity, text, LENGTH_LONG).show(), run on the activity's UI thread on a phone.
    record(kToast, "makeText");
    record(kToast, "show");
    double at = AndroidBridge::now();
    auto& b = bridge();
    std::lock_guard lock(b.mutex);
    b.toasts.push_back({text, at});
}

// ---- records ----

const std::vector<Toast>& AndroidBridge::toasts() { return bridge().toasts; }
const std::vector<ShareRecord>& AndroidBridge::shares() { return bridge().shares; }
const std::vector<std::string>& AndroidBridge::callLog() { return bridge().calls; }

void AndroidBridge::clearRecords() {
    auto& b = bridge();
    std::lock_guard lock(b.mutex);
    b.toasts.clear();
    b.shares.clear();
    b.calls.clear();
    // A new session gets a new activity, as after a restart of the app.
    b.activity.reset();
}

const Toast* AndroidBridge::visibleToast(double nowSeconds) {
    // Toasts queue on Android: each starts when it was made or when the one before it ended.
    auto& b = bridge();
    std::lock_guard lock(b.mutex);
    double end = -1e300;
    for (const Toast& t : b.toasts) {
        double start = std::max(t.shownAt, end);
        end = start + kToastSeconds;
        if (nowSeconds >= start && nowSeconds < end) return &t;
    }
    return nullptr;
}

const ShareRecord* AndroidBridge::visibleShare(double nowSeconds) {
    auto& b = bridge();
    std::lock_guard lock(b.mutex);
    if (b.shares.empty()) return nullptr;
    const ShareRecord& s = b.shares.back();
    return nowSeconds >= s.startedAt && nowSeconds < s.startedAt + kToastSeconds ? &s : nullptr;
}

void AndroidBridge::setShareHandler(std::function<void(const ShareRecord&)> handler) {
    auto& b = bridge();
    std::lock_guard lock(b.mutex);
    b.shareHandler = std::move(handler);
}

void AndroidBridge::setClock(std::function<double()> nowSeconds) {
    auto& b = bridge();
    std::lock_guard lock(b.mutex);
    b.clock = std::move(nowSeconds);
}

double AndroidBridge::now() {
    std::function<double()> clock;
    {
        auto& b = bridge();
        std::lock_guard lock(b.mutex);
        clock = b.clock;
    }
    return clock ? clock() : steadySeconds();
}

} // namespace kb::sdk
