#pragma once
// The engine's bridge to the Java side on Android, shaped like JNI: classes with static fields,
// objects with method calls. On the desktop the calls that matter to the game (a toast, a share
// intent started on the current activity) turn into overlays and the clipboard; every call is
// recorded so tests can read it. What the bridge records and shows belongs to the engine running on
// the calling thread (one engine is the game's process); with none, calls do nothing.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace kb {
class Engine;
}

namespace kb::sdk {

class AndroidJavaObject;
using JavaValue =
    std::variant<std::monostate, bool, int, double, std::string, std::shared_ptr<AndroidJavaObject>>;

class AndroidJavaObject {
  public:
    explicit AndroidJavaObject(std::string className, std::vector<JavaValue> constructorArgs = {});
    const std::string& className() const { return m_className; }
    JavaValue call(const std::string& method, std::vector<JavaValue> args = {});
    // The calls made on this object, in order.
    struct Call {
        std::string method;
        std::vector<JavaValue> args;
    };
    const std::vector<Call>& calls() const { return m_calls; }

    // What an "android.content.Intent" has been given so far.
    const std::string& intentAction() const { return m_action; }
    const std::string& intentType() const { return m_type; }
    std::string stringExtra(const std::string& key) const;

  private:
    std::string m_className;
    std::vector<Call> m_calls;
    std::string m_action, m_type;
    std::vector<std::pair<std::string, JavaValue>> m_extras;
};

class AndroidJavaClass {
  public:
    explicit AndroidJavaClass(std::string className) : m_className(std::move(className)) {}
    JavaValue getStatic(const std::string& field) const;
    // The activity the game runs in (on Android the one SDL's activity gives; here an
    // "android.app.Activity" that records its calls). The same object until the records are cleared.
    static std::shared_ptr<AndroidJavaObject> currentActivity();

  private:
    std::string m_className;
};

// Shows `text` as a long toast over the current activity (desktop: an overlay for 3.5 s).
void LongToast(const std::string& text);

// What the desktop shows for the bridge's calls, and what tests read.
struct Toast {
    std::string text;
    double shownAt = 0; // unscaled seconds
};
struct ShareRecord {
    std::string action, type, subject, text;
    double startedAt = 0; // unscaled seconds
};
class AndroidBridge {
  public:
    static const std::vector<Toast>& toasts();
    static const std::vector<ShareRecord>& shares();
    // Every (class, method) call made through the bridge, "android.content.Intent.setType" and so on.
    static const std::vector<std::string>& callLog();
    // Forgets the records and the current activity (the SDK installation does this at its start).
    static void clearRecords();
    static void clearRecords(Engine& engine);
    // The toast to draw now, if any (shown for 3.5 s of real time).
    static const Toast* visibleToast(double nowSeconds);
    // Called when a share intent is started; the desktop puts the text on the clipboard.
    static void setShareHandler(std::function<void(const ShareRecord&)> handler);
    static void setShareHandler(Engine& engine, std::function<void(const ShareRecord&)> handler);
    // The share overlay to draw now, if any: the last share, for 3.5 s.
    static const ShareRecord* visibleShare(double nowSeconds);
    // Seconds since some start: by default the engine's unscaled time; tests may set their own.
    static void setClock(std::function<double()> nowSeconds);
    static double now();

    static constexpr double kToastSeconds = 3.5; // LENGTH_LONG
    static constexpr const char* kActionSend = "android.intent.action.SEND";
    static constexpr const char* kExtraSubject = "android.intent.extra.SUBJECT";
    static constexpr const char* kExtraText = "android.intent.extra.TEXT";
};

} // namespace kb::sdk
