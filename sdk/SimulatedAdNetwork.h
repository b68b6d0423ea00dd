#pragma once
// A local ad network behind both ad SDKs (mobile ads and video ads). Loads complete after a
// latency and fill or fail as the fill mode (or a per-call script) says; with interstitial pacing
// (SdkConfig), what the fill mode would fill is capped as a publisher caps interstitials. A shown
// full-screen ad is an overlay the renderer draws from overlay(); a simulated viewer — or the UI
// through close() and skip() — ends it. Every event is raised on the SDK worker thread and reaches
// the game through the main-thread queue. All members are thread-safe.
#include "AdRequest.h"
#include "AdTypes.h"
#include "AdUnit.h"
#include "SdkConfig.h"

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kb::sdk {

class MainThreadQueue;
class SdkWorker;

struct LoadOutcome {
    enum class Kind { Fill, Fail, NoFill, Never };
    Kind kind = Kind::Fill;
    std::string message; // Fail and NoFill; empty: the network's own message
    static LoadOutcome fill() { return {Kind::Fill, {}}; }
    static LoadOutcome fail(std::string message = {}) { return {Kind::Fail, std::move(message)}; }
    static LoadOutcome noFill() { return {Kind::NoFill, {}}; }
    static LoadOutcome never() { return {Kind::Never, {}}; } // the load never answers
};

// Overrides the fill mode for the next load that matches; consumed by that load.
struct LoadScript {
    std::optional<AdFormat> format; // any when unset
    std::string target;             // unit id, or placement name for VideoAd; any when empty
    LoadOutcome outcome;
    std::optional<int> latencyFrames; // the configured latency when unset
};

enum class ViewerAction {
    Watch,      // watches to the end, then closes
    Skip,       // gives up after skipAfterSeconds, or halfway through a shorter ad (no reward)
    Wait,       // does nothing: the UI's close() or skip() ends the ad
    FailToShow, // the show fails at once (video ads: Failed; mobile: opens and closes, no reward)
};

// Overrides the viewer for the next full-screen show that matches; consumed by that show.
struct ViewScript {
    std::optional<AdFormat> format; // any when unset
    ViewerAction action = ViewerAction::Watch;
};

struct AdCreation {
    uint64_t id = 0;
    AdFormat format = AdFormat::Banner;
    std::string unitId;
    AdSize size;
    AdPosition position = AdPosition::Top;
};

struct AdLoadRecord {
    uint64_t adId = 0;
    AdFormat format = AdFormat::Banner;
    std::string unitId;
    AdRequest request;
};

enum class AdLoadState { Idle, Loading, Loaded, Failed };

// One call of the game into the network, in the order made.
struct AdCall {
    enum class Kind { Load, Show, Hide, Destroy };
    Kind kind = Kind::Load;
    uint64_t adId = 0;
    bool operator==(const AdCall&) const = default;
};

// What the network knows of one ad object.
struct AdInfo {
    AdCreation creation;
    AdLoadState state = AdLoadState::Idle;
    bool visible = false;
    bool destroyed = false;
    int showCalls = 0;
    int hideCalls = 0;
    int loadCalls = 0;
};

// ---- what the renderer draws ----
// What a simulated ad shows. The network serves the game's own cross-promotion, and a plain test ad
// for its test unit: never a made-up product that could be someone's real app.
struct AdCreative {
    std::string title;
    std::string body; // full-screen ads only
    static AdCreative forBanner(bool testUnit);
    static AdCreative forInterstitial();
};
struct BannerOverlay {
    uint64_t id = 0;
    std::string unitId;
    AdSize size;
    AdPosition position = AdPosition::Top;
    bool visible = false;
    bool loaded = false;
    bool testAd = false; // served for the network's own test unit
    AdCreative creative;
};
struct FullScreenOverlay {
    AdFormat format = AdFormat::Interstitial; // Interstitial, RewardedVideo or VideoAd
    uint64_t adId = 0;                        // 0 for a video-ads placement
    std::string name;                         // unit id, or the placement's name
    double secondsLeft = 0;                   // of the video (interstitials: of the viewing time)
    bool finished = false;                    // played to the end (a rewarded one has paid)
    bool rewarded = false;
    AdCreative creative;                      // what an interstitial shows
};
struct AdOverlay {
    std::vector<BannerOverlay> banners; // every live banner, in creation order, shown or not
    std::optional<FullScreenOverlay> fullScreen;
};

class SimulatedAdNetwork {
  public:
    static constexpr const char* kFailMessage = "Internal error: the ad network is set to fail";
    static constexpr const char* kNoFillMessage = "No fill";
    // The start of the message of a load the interstitial pacing ruled out.
    static constexpr const char* kPacedMessage = "No fill: interstitials are paced";

    SimulatedAdNetwork(const SdkConfig& config, SdkWorker& worker, MainThreadQueue& queue);
    SimulatedAdNetwork(const SimulatedAdNetwork&) = delete;
    SimulatedAdNetwork& operator=(const SimulatedAdNetwork&) = delete;

    // ---- the mobile-ads front objects ----
    void initialize(const std::string& appId);
    void attach(const std::shared_ptr<AdUnit>& unit);
    void load(const AdUnit& unit, const AdRequest& request, const std::string& unitId);
    void show(const AdUnit& unit);
    void hide(const AdUnit& unit);
    void destroy(const AdUnit& unit);
    bool isLoaded(const AdUnit& unit) const;

    // ---- video ads ----
    void initializeVideo(const std::string& gameId, bool testMode);
    bool isReady(const std::string& placement) const;
    // The callback runs once, on the main thread, with the result.
    void showVideo(const std::string& placement, std::function<void(ShowResult)> callback);

    // ---- the clock: the SDK system advances it once a frame ----
    // When a load completes, a placement fills, or a full-screen ad plays out or is given up by
    // then, the clock moves on the worker, which raises what follows (true: the caller then waits
    // for the worker, so it is handled in this frame). Otherwise it moves here and the worker is
    // left alone (false).
    bool advance(double seconds);
    double now() const;

    // ---- fill and viewer ----
    void setFillMode(FillMode mode);
    FillMode fillMode() const;
    void scriptLoad(LoadScript script);
    void scriptView(ViewScript script);
    void setSimulatedViewer(bool on);
    // Caps interstitials from now on (none: no cap); the session's first seconds count from the
    // network's start.
    void setInterstitialPacing(std::optional<InterstitialPacing> pacing);
    // The cap in force (none: every load the fill mode fills, fills).
    std::optional<InterstitialPacing> interstitialPacing() const;
    // Interstitials shown since the start (mobile interstitials and placements that pay nothing).
    int interstitialsShown() const;
    // Makes a placement ready (or not) at once, without a load.
    void setPlacementReady(const std::string& placement, bool ready);

    // ---- for the renderer and the UI ----
    AdOverlay overlay() const;
    // Ends the full-screen ad as it stands: a rewarded video still playing pays nothing (video ads:
    // Skipped), one played to the end closes (video ads: Finished). False when none is up.
    bool close();
    // The skip button of a video still playing; false (and nothing) otherwise.
    bool skip();
    // The viewer taps the ad: the app is left for the advertiser's page.
    bool clickThrough();
    bool clickBanner(uint64_t bannerId);

    // ---- what happened, for tests ----
    // The journals keep the most recent records only, so a long session stays the same size: the
    // last kKeptLoads loads, the last kKeptCalls calls, and of the destroyed ads the last
    // kKeptDestroyed (an event for one forgotten is dropped as for any destroyed ad). Live ads are
    // all kept.
    static constexpr size_t kKeptLoads = 64;
    static constexpr size_t kKeptCalls = 512;
    static constexpr size_t kKeptDestroyed = 32;
    std::vector<AdCreation> creations() const;
    std::vector<AdLoadRecord> loads() const;
    std::vector<AdCall> calls() const;
    std::optional<AdInfo> ad(uint64_t id) const;
    std::string appId() const;
    int initializeCalls() const;
    bool videoInitialized() const;
    std::string videoGameId() const;
    bool videoTestMode() const;
    int videoShows(const std::string& placement) const;
    // Raises an event for an ad exactly as the network would (on the worker), whatever its state:
    // for scripting duplicates and out-of-order events. Any thread.
    void raiseEvent(uint64_t adId, AdEventKind kind, AdEventPayload payload = {});
    // The thread the last event was raised on.
    std::thread::id lastRaiseThread() const { return m_lastRaiseThread.load(); }
    // Events that arrived for an ad that was gone or destroyed.
    int droppedEvents() const { return m_dropped.load(); }

  private:
    struct Entry {
        std::weak_ptr<AdUnit> unit;
        AdInfo info;
        double due = 0;
        LoadOutcome outcome;
        bool scripted = false; // the outcome came from a LoadScript: pacing leaves it alone
    };
    struct Placement {
        std::string name;
        bool rewarded = false;
        AdLoadState state = AdLoadState::Idle;
        double due = 0;
        LoadOutcome outcome;
        bool scripted = false;
        int shows = 0;
    };
    struct Session {
        AdFormat format = AdFormat::Interstitial;
        uint64_t adId = 0;
        std::string name;
        double startedAt = 0;
        double length = 0;
        bool finished = false;
        bool rewarded = false;
        ViewerAction action = ViewerAction::Wait;
        std::function<void(ShowResult)> callback;
    };

    void tick(double dt);
    // tick(now - m_now) would change something.
    bool dueBy(double now) const;
    static bool loadDue(const Entry& e, double now);
    static bool placementDue(const Placement& p, double now);
    static bool playedOut(const Session& s, double now);
    static bool givenUp(const Session& s, double now, double skipAfter);
    Entry* find(uint64_t id);
    const Entry* find(uint64_t id) const;
    Placement* placement(const std::string& name);
    const Placement* placement(const std::string& name) const;
    LoadOutcome outcomeFor(AdFormat format, const std::string& target, double& latency, bool& scripted);
    // True (with the message why) when the pacing rules out an interstitial filling now.
    bool pacedOut(std::string& why) const;
    bool interstitialWaiting() const;
    void interstitialShown();
    ViewerAction viewerFor(AdFormat format, bool rewarded);
    void startPlacementLoad(Placement& p);
    void complete(Entry& e);
    void endSession(bool abandoned);
    // Raise from under the lock: the event goes to the worker, which hands it to the main queue.
    void raise(uint64_t adId, AdEventKind kind, AdEventPayload payload = {});
    void record(AdCall call);
    void deliverResult(std::function<void(ShowResult)> callback, ShowResult result);

    const SdkConfig m_config;
    SdkWorker& m_worker;
    MainThreadQueue& m_queue;
    mutable std::mutex m_mutex;
    double m_now = 0;
    FillMode m_fill;
    bool m_viewer;
    std::optional<InterstitialPacing> m_pacing;
    double m_nextInterstitialAt = 0; // the cap's end, on the network's clock
    int m_interstitialsShown = 0;
    std::string m_appId;
    int m_initializeCalls = 0;
    std::map<uint64_t, Entry> m_entries;
    std::vector<uint64_t> m_order; // creation order
    std::deque<uint64_t> m_destroyedOrder;
    std::deque<AdLoadRecord> m_loads;
    std::deque<AdCall> m_calls;
    std::deque<LoadScript> m_loadScripts;
    std::deque<ViewScript> m_viewScripts;
    bool m_videoInitialized = false;
    std::string m_videoGameId;
    bool m_videoTestMode = false;
    std::vector<Placement> m_placements;
    std::optional<Session> m_session;
    std::atomic<std::thread::id> m_lastRaiseThread{};
    std::atomic<int> m_dropped{0};
};

} // namespace kb::sdk
