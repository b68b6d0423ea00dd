/*
 * Simulates a mobile-ads network and a video-ads placement network that share one clock and one
 * full-screen session. A load picks its outcome and due time at once; advance() moves the clock,
 * and tick() on the worker completes due loads and plays the session out. Ad events and video
 * results travel from the worker to the main-thread queue, where the handlers run. m_mutex guards
 * the state: public calls take it, while helpers such as complete(), raise() and endSession() rely
 * on their caller holding it.
 */
#include "SimulatedAdNetwork.h"

#include "MainThreadQueue.h"
#include "MobileAds.h"
#include "SdkRuntime.h"
#include "SdkWorker.h"

#include "engine/core/Log.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kb::sdk {

namespace {
// Due times are sums of frame times; a little slack keeps a 6-frame latency from landing a frame late.
constexpr double kSlack = 1e-6;
// As a due time this lies beyond any finite clock value, so a load given it stays in Loading until
// another call changes it.
constexpr double kNever = std::numeric_limits<double>::infinity();
} // namespace

SimulatedAdNetwork::SimulatedAdNetwork(const SdkConfig& config, SdkWorker& worker, MainThreadQueue& queue)
    : m_config(config), m_worker(worker), m_queue(queue), m_fill(config.adFill),
      m_viewer(config.simulatedViewer), m_pacing(config.interstitialPacing),
      m_nextInterstitialAt(config.interstitialPacing ? config.interstitialPacing->firstAfterSeconds : 0) {
    for (auto& p : m_config.videoPlacements) {
        Placement pl;
        pl.name = p.name;
        pl.rewarded = p.rewarded;
        m_placements.push_back(std::move(pl));
    }
}

// Gives null for an unknown id. The pointer is good only while the caller holds m_mutex, since
// destroy() can erase old entries.
SimulatedAdNetwork::Entry* SimulatedAdNetwork::find(uint64_t id) {
    auto it = m_entries.find(id);
    return it == m_entries.end() ? nullptr : &it->second;
}
const SimulatedAdNetwork::Entry* SimulatedAdNetwork::find(uint64_t id) const {
    auto it = m_entries.find(id);
    return it == m_entries.end() ? nullptr : &it->second;
}

// The first placement with the name wins; null when there is none. Use the pointer under the same
// lock, because setPlacementReady() can add placements.
SimulatedAdNetwork::Placement* SimulatedAdNetwork::placement(const std::string& name) {
    for (auto& p : m_placements)
        if (p.name == name) return &p;
    return nullptr;
}
const SimulatedAdNetwork::Placement* SimulatedAdNetwork::placement(const std::string& name) const {
    for (auto& p : m_placements)
        if (p.name == name) return &p;
    return nullptr;
}

// ---- mobile ads ----

void SimulatedAdNetwork::initialize(const std::string& appId) {
    std::lock_guard lock(m_mutex);
    m_appId = appId;
    ++m_initializeCalls;
}

void SimulatedAdNetwork::attach(const std::shared_ptr<AdUnit>& unit) {
    if (!unit) return;
    std::lock_guard lock(m_mutex);
    // Attaching a unit twice keeps the first entry and its state. Loads and shows of a unit that
    // was not attached find no entry and do nothing.
    if (m_entries.count(unit->id())) return;
    Entry e;
    e.unit = unit;
    e.info.creation = {unit->id(), unit->format(), unit->unitId(), unit->size(), unit->position()};
    m_entries.emplace(unit->id(), std::move(e));
    m_order.push_back(unit->id());
}

// Decides a load's result when it is asked for. The first script that matches is used once and
// removed, and those passed over stay for later loads; without a match the fill mode decides.
// Placements come here as AdFormat::VideoAd with their name as the target. `scripted` tells
// complete() and tick() to leave the frequency cap out.
LoadOutcome SimulatedAdNetwork::outcomeFor(AdFormat format, const std::string& target, double& latency, bool& scripted) {
    latency = m_config.loadLatency();
    scripted = false;
    for (auto it = m_loadScripts.begin(); it != m_loadScripts.end(); ++it) {
        if (it->format && *it->format != format) continue;
        if (!it->target.empty() && it->target != target) continue;
        LoadOutcome o = it->outcome;
        // Script latency is in frames even in windowed runs: 12 frames give 0.2 s, and a negative
        // count gives 0, due at the next tick.
        if (it->latencyFrames) latency = std::max(0, *it->latencyFrames) / 60.0;
        // The outcome and latency are read before this, as erasing ends the life of what `it`
        // points to.
        m_loadScripts.erase(it);
        scripted = true;
        return o;
    }
    switch (m_fill) {
    case FillMode::Watch:
    case FillMode::Skip:
        return LoadOutcome::fill();
    case FillMode::Fail:
        return LoadOutcome::fail();
    case FillMode::None:
        return LoadOutcome::noFill();
    }
    return LoadOutcome::fill();
}

void SimulatedAdNetwork::load(const AdUnit& unit, const AdRequest& request, const std::string& unitId) {
    std::lock_guard lock(m_mutex);
    Entry* e = find(unit.id());
    if (!e || e->info.destroyed) return;
    // The unit id of this call is kept with the record, because a rewarded video names it per
    // load; show() looks it up here.
    m_loads.push_back({unit.id(), unit.format(), unitId, request});
    if (m_loads.size() > kKeptLoads) m_loads.pop_front();
    record({AdCall::Kind::Load, unit.id()});
    ++e->info.loadCalls;
    double latency = 0;
    e->outcome = outcomeFor(unit.format(), unitId, latency, e->scripted);
    e->info.state = AdLoadState::Loading;
    // Asking again while a load is pending overwrites its outcome and due time, so the two calls
    // complete once. With the default 18 frames, a load at 2.0 s is due at 2.3 s.
    e->due = e->outcome.kind == LoadOutcome::Kind::Never ? kNever : m_now + latency;
}

void SimulatedAdNetwork::complete(Entry& e) {
    std::string paced;
    // The cap is checked on completion, not at the request. When two interstitial loads fall due
    // in one tick, the first becomes Loaded and the second then finds it waiting and fails. This
    // entry is still Loading here, so it does not count itself.
    if (e.outcome.kind == LoadOutcome::Kind::Fill && !e.scripted &&
        e.info.creation.format == AdFormat::Interstitial && pacedOut(paced)) {
        e.info.state = AdLoadState::Failed;
        raise(e.info.creation.id, AdEventKind::FailedToLoad, {paced, {}});
        return;
    }
    switch (e.outcome.kind) {
    case LoadOutcome::Kind::Fill:
        e.info.state = AdLoadState::Loaded;
        raise(e.info.creation.id, AdEventKind::Loaded);
        break;
    case LoadOutcome::Kind::Fail:
    case LoadOutcome::Kind::NoFill: {
        e.info.state = AdLoadState::Failed;
        std::string msg = e.outcome.message;
        // A scripted outcome may carry its own message; an empty one falls back to the standard
        // text for its kind.
        if (msg.empty()) msg = e.outcome.kind == LoadOutcome::Kind::Fail ? kFailMessage : kNoFillMessage;
        raise(e.info.creation.id, AdEventKind::FailedToLoad, {msg, {}});
        break;
    }
    case LoadOutcome::Kind::Never:
        break;
    }
}

// Picks what the viewer does with one show. Scripts come before the viewer setting, so a test with
// the viewer off can still script a single show; each script serves one show and is then removed.
// FillMode::Skip affects rewarded ads, while others are still watched to the end.
ViewerAction SimulatedAdNetwork::viewerFor(AdFormat format, bool rewarded) {
    for (auto it = m_viewScripts.begin(); it != m_viewScripts.end(); ++it) {
        if (it->format && *it->format != format) continue;
        ViewerAction a = it->action;
        m_viewScripts.erase(it);
        return a;
    }
    if (!m_viewer) return ViewerAction::Wait;
    if (m_fill == FillMode::Skip && rewarded) return ViewerAction::Skip;
    return ViewerAction::Watch;
}

void SimulatedAdNetwork::show(const AdUnit& unit) {
    std::lock_guard lock(m_mutex);
    Entry* e = find(unit.id());
    if (!e || e->info.destroyed) return;
    // Counted and recorded before the checks below, so shows that end up ignored appear in the
    // records too.
    ++e->info.showCalls;
    record({AdCall::Kind::Show, unit.id()});
    // A banner becomes visible whether or not it has loaded; overlay() reports the two separately.
    // It takes no session, so it can stand beside a full-screen ad.
    if (unit.format() == AdFormat::Banner) {
        e->info.visible = true;
        return;
    }
    if (e->info.state != AdLoadState::Loaded) {
        logWarning(std::string("mobile ads: show of an ") + adFormatName(unit.format()) +
                   " that has not loaded; ignored");
        return;
    }
    if (m_session) {
        logWarning("mobile ads: another full-screen ad is on screen; show ignored");
        return;
    }
    // A full-screen ad is used up by its show; the next one needs a load of its own.
    e->info.state = AdLoadState::Idle;
    bool rewarded = unit.format() == AdFormat::RewardedVideo;
    // Asked for after the checks above, so an ignored show does not use up a view script.
    ViewerAction action = viewerFor(unit.format(), rewarded);
    raise(unit.id(), AdEventKind::Opening);
    // The ad opens and closes at once: no session, no reward and no effect on the interstitial
    // cap, but the loaded ad is spent.
    if (action == ViewerAction::FailToShow) {
        raise(unit.id(), AdEventKind::Closed);
        return;
    }
    if (rewarded) raise(unit.id(), AdEventKind::Started);
    else interstitialShown();
    Session s;
    s.format = unit.format();
    s.adId = unit.id();
    s.name = e->info.creation.unitId;
    // The reward object is created with an empty unit id, so the name comes from this ad's newest
    // load record. If that record has already been pushed out, the id from creation stays.
    if (rewarded && !m_loads.empty())
        for (auto it = m_loads.rbegin(); it != m_loads.rend(); ++it)
            if (it->adId == unit.id()) {
                s.name = it->unitId;
                break;
            }
    s.startedAt = m_now;
    s.length = rewarded ? m_config.rewardedVideoSeconds : m_config.interstitialSeconds;
    s.rewarded = rewarded;
    s.action = action;
    m_session = std::move(s);
}

void SimulatedAdNetwork::hide(const AdUnit& unit) {
    std::lock_guard lock(m_mutex);
    Entry* e = find(unit.id());
    if (!e || e->info.destroyed) return;
    ++e->info.hideCalls;
    record({AdCall::Kind::Hide, unit.id()});
    e->info.visible = false;
}

void SimulatedAdNetwork::destroy(const AdUnit& unit) {
    std::lock_guard lock(m_mutex);
    Entry* e = find(unit.id());
    if (!e || e->info.destroyed) return;
    // The entry stays, marked as destroyed, so creations() and ad() can still report it. The
    // checks for this flag turn later calls on the unit into no-ops.
    e->info.destroyed = true;
    record({AdCall::Kind::Destroy, unit.id()});
    e->info.visible = false;
    e->info.state = AdLoadState::Idle;
    e->due = kNever;
    // An ad destroyed while on screen just goes; nobody is told.
    if (m_session && m_session->adId == unit.id()) m_session.reset();
    // Every interstitial request makes an ad and destroys the one before; forget the oldest.
    m_destroyedOrder.push_back(unit.id());
    if (m_destroyedOrder.size() > kKeptDestroyed) {
        uint64_t oldest = m_destroyedOrder.front();
        m_destroyedOrder.pop_front();
        m_entries.erase(oldest);
        // Both containers must lose the id together: creations() looks up each id in m_order and
        // uses the result without a null test.
        std::erase(m_order, oldest);
    }
}

// Reads the network's state directly, so it can turn true on the worker before the main thread has
// handled the Loaded event.
bool SimulatedAdNetwork::isLoaded(const AdUnit& unit) const {
    std::lock_guard lock(m_mutex);
    const Entry* e = find(unit.id());
    return e && !e->info.destroyed && e->info.state == AdLoadState::Loaded;
}

// ---- video ads ----

void SimulatedAdNetwork::startPlacementLoad(Placement& p) {
    // Called with m_mutex held, at initialisation and after a video session ends. Each round asks
    // outcomeFor() again, so a script or a changed fill mode applies to the next ad.
    double latency = 0;
    p.outcome = outcomeFor(AdFormat::VideoAd, p.name, latency, p.scripted);
    p.state = AdLoadState::Loading;
    p.due = p.outcome.kind == LoadOutcome::Kind::Never ? kNever : m_now + latency;
}

void SimulatedAdNetwork::initializeVideo(const std::string& gameId, bool testMode) {
    std::lock_guard lock(m_mutex);
    // Later calls change nothing, not even the game id or test mode. On the first one, placements
    // already set by setPlacementReady() keep their state, as just the idle ones start loading.
    if (m_videoInitialized) return;
    m_videoInitialized = true;
    m_videoGameId = gameId;
    m_videoTestMode = testMode;
    // The video-ads SDK fetches its placements by itself once initialised.
    for (auto& p : m_placements)
        if (p.state == AdLoadState::Idle) startPlacementLoad(p);
}

bool SimulatedAdNetwork::isReady(const std::string& name) const {
    std::lock_guard lock(m_mutex);
    const Placement* p = placement(name);
    return m_videoInitialized && p && p->state == AdLoadState::Loaded;
}

// Reports a show that cannot start as Failed through the callback, which comes later on the main
// thread and not inside this call. An uninitialised SDK, an unknown or unloaded placement and a
// busy screen all end that way.
void SimulatedAdNetwork::showVideo(const std::string& name, std::function<void(ShowResult)> callback) {
    std::lock_guard lock(m_mutex);
    Placement* p = placement(name);
    if (!m_videoInitialized || !p || p->state != AdLoadState::Loaded || m_session) {
        deliverResult(std::move(callback), ShowResult::Failed);
        return;
    }
    ViewerAction action = viewerFor(AdFormat::VideoAd, p->rewarded);
    // Unlike show(), this returns before the state changes, so the placement stays loaded and can
    // be tried again.
    if (action == ViewerAction::FailToShow) {
        deliverResult(std::move(callback), ShowResult::Failed);
        return;
    }
    p->state = AdLoadState::Idle;
    ++p->shows;
    // Placements that pay nothing share one cap with the mobile interstitials, so showing either
    // kind delays both.
    if (!p->rewarded) interstitialShown();
    Session s;
    s.format = AdFormat::VideoAd;
    s.name = name;
    s.startedAt = m_now;
    s.length = p->rewarded ? m_config.rewardedVideoSeconds : m_config.interstitialSeconds;
    s.rewarded = p->rewarded;
    s.action = action;
    s.callback = std::move(callback);
    m_session = std::move(s);
}

// Forces a placement's state, adding the placement if the name is new. It skips the clock and the
// cap, and a load in progress is dropped because the state is no longer Loading.
void SimulatedAdNetwork::setPlacementReady(const std::string& name, bool ready) {
    std::lock_guard lock(m_mutex);
    Placement* p = placement(name);
    if (!p) {
        Placement pl;
        pl.name = name;
        m_placements.push_back(std::move(pl));
        p = &m_placements.back();
    }
    p->state = ready ? AdLoadState::Loaded : AdLoadState::Idle;
    p->due = kNever;
}

// ---- the clock ----

bool SimulatedAdNetwork::advance(double seconds) {
    // Work already posted to the worker (a load asked for, a show) runs at the old time, before the
    // clock moves: then the tick queues behind it as always. Otherwise, when nothing happens by the
    // new time, the clock moves here and the worker is left alone.
    if (m_worker.idle()) {
        std::lock_guard lock(m_mutex);
        // A negative step counts as zero here and in tick(), so the clock does not run backwards.
        const double next = m_now + std::max(0.0, seconds);
        if (!dueBy(next)) {
            m_now = next;
            return false;
        }
    }
    // The true result makes pumpFrame() fence, so what this tick raises is handled in the same
    // frame. The task holds a bare `this`; SdkRuntime ends the worker before it lets go of the
    // network.
    m_worker.post([this, seconds] { tick(seconds); });
    return true;
}

// What tick() acts on, each asked the same way there and in dueBy().
bool SimulatedAdNetwork::loadDue(const Entry& e, double now) {
    return !e.info.destroyed && e.info.state == AdLoadState::Loading && e.due <= now + kSlack;
}
bool SimulatedAdNetwork::placementDue(const Placement& p, double now) {
    return p.state == AdLoadState::Loading && p.due <= now + kSlack;
}
// A 3 s video started at 10 s has played out at 13 s.
bool SimulatedAdNetwork::playedOut(const Session& s, double now) { return now + kSlack >= s.startedAt + s.length; }
// The half-length limit puts giving up ahead of the end. With skipAfter at 1 s, a 3 s video is
// left after 1 s, but a 1 s ad after 0.5 s.
bool SimulatedAdNetwork::givenUp(const Session& s, double now, double skipAfter) {
    return now + kSlack >= s.startedAt + std::min(skipAfter, s.length / 2);
}

// Tells advance() whether tick() would do anything at time `now`. A new timed effect in tick()
// needs its condition here as well, or the clock would move past it without a tick.
bool SimulatedAdNetwork::dueBy(double now) const {
    for (const auto& [id, e] : m_entries)
        if (loadDue(e, now)) return true;
    for (const auto& p : m_placements)
        if (placementDue(p, now)) return true;
    if (!m_session) return false;
    const Session& s = *m_session;
    const bool finished = s.finished || playedOut(s, now);
    if (finished != s.finished) return true; // it finishes (and a rewarded video pays)
    switch (s.action) {
    case ViewerAction::Watch: return finished;
    case ViewerAction::Skip: return finished || givenUp(s, now, m_config.skipAfterSeconds);
    // A waiting session has no timed end: once it has finished, it stays up until close() and
    // needs no more ticks.
    case ViewerAction::Wait:
    case ViewerAction::FailToShow: return false;
    }
    return true;
}

double SimulatedAdNetwork::now() const {
    std::lock_guard lock(m_mutex);
    return m_now;
}

// Moves the clock, then handles mobile loads, placements and the session, in that order. Loads and
// placements come first, even when the session ends in the same tick.
void SimulatedAdNetwork::tick(double dt) {
    std::lock_guard lock(m_mutex);
    m_now += std::max(0.0, dt);
    // Loads complete in the order they were asked for.
    std::vector<Entry*> due;
    for (auto& [id, e] : m_entries)
        if (loadDue(e, m_now)) due.push_back(&e);
    // Ordered by due time, so a short scripted latency can overtake an earlier request. The
    // pointers hold because complete() neither adds nor removes entries.
    std::sort(due.begin(), due.end(), [](Entry* a, Entry* b) { return a->due < b->due; });
    for (Entry* e : due)
        complete(*e);
    for (auto& p : m_placements) {
        if (!placementDue(p, m_now)) continue;
        std::string paced;
        // While capped, the placement stays Loading with a new due time. At 40 s with the next
        // interstitial allowed at 90 s, it tries again at 90 s; if the time has passed but another
        // interstitial is waiting, it tries every 0.25 s.
        if (p.outcome.kind == LoadOutcome::Kind::Fill && !p.rewarded && !p.scripted && pacedOut(paced)) {
            // The video-ads SDK keeps fetching by itself: again once the cap may allow it.
            p.due = std::max(m_nextInterstitialAt, m_now + 0.25);
            continue;
        }
        // Placements raise no event when they complete; isReady() is how the game learns of it.
        p.state = p.outcome.kind == LoadOutcome::Kind::Fill ? AdLoadState::Loaded : AdLoadState::Failed;
    }

    if (!m_session) return;
    Session& s = *m_session;
    // The flag makes the reward a one-time event. It is raised when the video has played out, even
    // if a waiting viewer keeps the ad up, and so ahead of Closed. Video ads have no reward event
    // and report Finished instead.
    if (!s.finished && playedOut(s, m_now)) {
        s.finished = true;
        if (s.format == AdFormat::RewardedVideo)
            raise(s.adId, AdEventKind::Rewarded, {{}, {m_config.rewardType, m_config.rewardAmount}});
    }
    // endSession() resets m_session, so `s` must not be used after these calls.
    switch (s.action) {
    case ViewerAction::Watch:
        if (s.finished) endSession(false);
        break;
    case ViewerAction::Skip:
        // Finishing is tested before giving up: a single 5 s step over a 3 s video counts as
        // watched, not skipped.
        if (s.finished)
            endSession(false);
        else if (givenUp(s, m_now, m_config.skipAfterSeconds))
            endSession(true);
        break;
    case ViewerAction::Wait:
    case ViewerAction::FailToShow:
        break;
    }
}

void SimulatedAdNetwork::endSession(bool abandoned) {
    if (!m_session) return;
    // Moved out before the reset so the callback and name survive while the screen becomes free.
    Session s = std::move(*m_session);
    m_session.reset();
    // Only video ads report how they ended. The mobile formats raise the same Closed either way,
    // and an earlier Rewarded is what tells a watched video apart.
    if (s.format == AdFormat::VideoAd) {
        deliverResult(std::move(s.callback),
                      abandoned || !s.finished ? ShowResult::Skipped : ShowResult::Finished);
        // The video-ads SDK fetches the next ad for the placement by itself.
        if (Placement* p = placement(s.name)) startPlacementLoad(*p);
        return;
    }
    raise(s.adId, AdEventKind::Closed);
}

bool SimulatedAdNetwork::close() {
    std::lock_guard lock(m_mutex);
    if (!m_session) return false;
    // Closing a 3 s rewarded video after 2 s abandons it, so no reward comes; after the end it
    // counts as finished.
    endSession(!m_session->finished);
    return true;
}

bool SimulatedAdNetwork::skip() {
    std::lock_guard lock(m_mutex);
    // Interstitials and finished ads cannot be skipped; close() ends those.
    if (!m_session || m_session->finished || m_session->format == AdFormat::Interstitial) return false;
    endSession(true);
    return true;
}

bool SimulatedAdNetwork::clickThrough() {
    std::lock_guard lock(m_mutex);
    // Video-ads sessions have no ad object to raise events on. For the others the ad stays on
    // screen after the click.
    if (!m_session || m_session->format == AdFormat::VideoAd) return false;
    raise(m_session->adId, AdEventKind::LeftApplication);
    return true;
}

bool SimulatedAdNetwork::clickBanner(uint64_t bannerId) {
    std::lock_guard lock(m_mutex);
    Entry* e = find(bannerId);
    // A click needs a banner that is both visible and filled, and one click gives the whole run of
    // opening, leaving and closing.
    if (!e || e->info.destroyed || e->info.creation.format != AdFormat::Banner || !e->info.visible ||
        e->info.state != AdLoadState::Loaded)
        return false;
    raise(bannerId, AdEventKind::Opening);
    raise(bannerId, AdEventKind::LeftApplication);
    raise(bannerId, AdEventKind::Closed);
    return true;
}

// ---- interstitial pacing ----

bool SimulatedAdNetwork::interstitialWaiting() const {
    // Covers both kinds of capped ad. One that is on screen went back to Idle at its show, so it
    // does not count as waiting.
    for (const auto& [id, e] : m_entries)
        if (!e.info.destroyed && e.info.creation.format == AdFormat::Interstitial && e.info.state == AdLoadState::Loaded)
            return true;
    for (const auto& p : m_placements)
        if (!p.rewarded && p.state == AdLoadState::Loaded) return true;
    return false;
}

// Applies the two rules of the cap, first the time and then the one-waiting limit. `why` is filled
// in only when the result is true.
bool SimulatedAdNetwork::pacedOut(std::string& why) const {
    if (!m_pacing) return false;
    auto seconds = [](double s) { return std::to_string(static_cast<long long>(std::ceil(std::max(0.0, s)))) + " s"; };
    // With the default pacing, no show yet and the clock at 47.5 s, 12.5 s are left; rounded up,
    // the text ends "(none in the first 60 s of a session; the next in 13 s)".
    if (m_now + kSlack < m_nextInterstitialAt) {
        const double left = m_nextInterstitialAt - m_now;
        why = std::string(kPacedMessage) +
              (m_interstitialsShown == 0 ? " (none in the first " + seconds(m_pacing->firstAfterSeconds) + " of a session"
                                         : " (one every " + seconds(m_pacing->everySeconds)) +
              "; the next in " + seconds(left) + ")";
        return true;
    }
    if (interstitialWaiting()) {
        why = std::string(kPacedMessage) + " (one is already waiting to be shown)";
        return true;
    }
    return false;
}

void SimulatedAdNetwork::interstitialShown() {
    ++m_interstitialsShown;
    // The cap counts from the start of the show: one shown at 70 s with 90 s pacing allows the
    // next at 160 s.
    if (m_pacing) m_nextInterstitialAt = m_now + m_pacing->everySeconds;
}

void SimulatedAdNetwork::setInterstitialPacing(std::optional<InterstitialPacing> pacing) {
    std::lock_guard lock(m_mutex);
    m_pacing = pacing;
    if (!m_pacing) return;
    // Before the first show the limit is a point on the session clock. After it, the wait starts
    // from this call, not from the last show.
    m_nextInterstitialAt = m_interstitialsShown == 0 ? m_pacing->firstAfterSeconds : m_now + m_pacing->everySeconds;
}

std::optional<InterstitialPacing> SimulatedAdNetwork::interstitialPacing() const {
    std::lock_guard lock(m_mutex);
    return m_pacing;
}

int SimulatedAdNetwork::interstitialsShown() const {
    std::lock_guard lock(m_mutex);
    return m_interstitialsShown;
}

// ---- events ----

void SimulatedAdNetwork::raise(uint64_t adId, AdEventKind kind, AdEventPayload payload) {
    // A weak pointer, so a queued event does not keep an ad alive. An unknown id leaves it empty,
    // and the event is counted as dropped on the main thread.
    std::weak_ptr<AdUnit> unit;
    if (const Entry* e = find(adId)) unit = e->unit;
    auto task = [this, unit, kind, payload = std::move(payload)] {
        m_lastRaiseThread.store(std::this_thread::get_id());
        m_queue.post([this, unit, kind, payload] {
            auto u = unit.lock();
            // Tested on delivery, so an ad destroyed after the raise but before the queue drains
            // hears nothing.
            if (!u || u->destroyed()) {
                ++m_dropped;
                return;
            }
            u->dispatch(kind, payload);
        });
    };
    // On the worker the event goes straight to the main queue, keeping the order in which a tick
    // raises its events. Elsewhere post() just queues the task, so holding m_mutex here is fine.
    if (m_worker.onWorkerThread())
        task();
    else
        m_worker.post(std::move(task));
}

// Raises the event alone: the ad's load state, visibility and session stay as they are.
void SimulatedAdNetwork::raiseEvent(uint64_t adId, AdEventKind kind, AdEventPayload payload) {
    std::lock_guard lock(m_mutex);
    raise(adId, kind, std::move(payload));
}

void SimulatedAdNetwork::deliverResult(std::function<void(ShowResult)> callback, ShowResult result) {
    if (!callback) return;
    // Mutable so that the callback can be moved on to the main queue; the task runs once.
    auto task = [this, callback = std::move(callback), result]() mutable {
        m_lastRaiseThread.store(std::this_thread::get_id());
        m_queue.post([main = m_queue.mainThread(), callback = std::move(callback), result] {
            if (detail::checkMainThread(main, "a video-ads result")) callback(result);
        });
    };
    if (m_worker.onWorkerThread())
        task();
    else
        m_worker.post(std::move(task));
}

// ---- settings and records ----

void SimulatedAdNetwork::setFillMode(FillMode mode) {
    std::lock_guard lock(m_mutex);
    // Loads already pending keep the outcome they were given. The viewer reads the mode at each
    // show, so a switch to or from Skip also affects ads that are already loaded.
    m_fill = mode;
}
FillMode SimulatedAdNetwork::fillMode() const {
    std::lock_guard lock(m_mutex);
    return m_fill;
}
void SimulatedAdNetwork::scriptLoad(LoadScript script) {
    std::lock_guard lock(m_mutex);
    m_loadScripts.push_back(std::move(script));
}
void SimulatedAdNetwork::scriptView(ViewScript script) {
    std::lock_guard lock(m_mutex);
    m_viewScripts.push_back(script);
}
void SimulatedAdNetwork::setSimulatedViewer(bool on) {
    std::lock_guard lock(m_mutex);
    // A session already on screen keeps the action chosen at its show.
    m_viewer = on;
}

AdCreative AdCreative::forBanner(bool testUnit) {
    return testUnit ? AdCreative{"Test Ad", {}} : AdCreative{"Kerbloom", {}};
}

AdCreative AdCreative::forInterstitial() {
    return {"Kerbloom", "Sixty lots, tight bays and five cars to unlock. Free to play."};
}

// Copies what is on screen under one lock, so the UI gets a consistent picture. Hidden banners are
// included with their flag off, and destroyed ones are left out.
AdOverlay SimulatedAdNetwork::overlay() const {
    std::lock_guard lock(m_mutex);
    AdOverlay o;
    for (uint64_t id : m_order) {
        const Entry* e = find(id);
        if (!e || e->info.destroyed || e->info.creation.format != AdFormat::Banner) continue;
        const AdCreation& c = e->info.creation;
        const bool testUnit = c.unitId == MobileAds::kTestBannerUnitId;
        o.banners.push_back({id, c.unitId, c.size, c.position, e->info.visible,
                             e->info.state == AdLoadState::Loaded, testUnit, AdCreative::forBanner(testUnit)});
    }
    if (m_session) {
        const Session& s = *m_session;
        // The time left stops at 0 while a finished ad waits to be closed: started at 10 s with a
        // length of 3 s, it is 1.8 s at 11.2 s.
        o.fullScreen = FullScreenOverlay{s.format,   s.adId,     s.name, std::max(0.0, s.startedAt + s.length - m_now),
                                         s.finished, s.rewarded, AdCreative::forInterstitial()};
    }
    return o;
}

// Lists ads in the order they were attached, including destroyed ones until destroy() forgets
// them.
std::vector<AdCreation> SimulatedAdNetwork::creations() const {
    std::lock_guard lock(m_mutex);
    std::vector<AdCreation> out;
    for (uint64_t id : m_order)
        out.push_back(find(id)->info.creation);
    return out;
}

void SimulatedAdNetwork::record(AdCall call) {
    m_calls.push_back(call);
    if (m_calls.size() > kKeptCalls) m_calls.pop_front();
}

std::vector<AdLoadRecord> SimulatedAdNetwork::loads() const {
    std::lock_guard lock(m_mutex);
    return {m_loads.begin(), m_loads.end()};
}

std::vector<AdCall> SimulatedAdNetwork::calls() const {
    std::lock_guard lock(m_mutex);
    return {m_calls.begin(), m_calls.end()};
}

std::optional<AdInfo> SimulatedAdNetwork::ad(uint64_t id) const {
    std::lock_guard lock(m_mutex);
    const Entry* e = find(id);
    // Nothing for an id that was not attached or has been forgotten; a recently destroyed ad still
    // comes back with its destroyed flag set.
    if (!e) return std::nullopt;
    return e->info;
}

std::string SimulatedAdNetwork::appId() const {
    std::lock_guard lock(m_mutex);
    return m_appId;
}
int SimulatedAdNetwork::initializeCalls() const {
    std::lock_guard lock(m_mutex);
    return m_initializeCalls;
}
bool SimulatedAdNetwork::videoInitialized() const {
    std::lock_guard lock(m_mutex);
    return m_videoInitialized;
}
std::string SimulatedAdNetwork::videoGameId() const {
    std::lock_guard lock(m_mutex);
    return m_videoGameId;
}
bool SimulatedAdNetwork::videoTestMode() const {
    std::lock_guard lock(m_mutex);
    return m_videoTestMode;
}
int SimulatedAdNetwork::videoShows(const std::string& name) const {
    std::lock_guard lock(m_mutex);
    const Placement* p = placement(name);
    // Counts shows that reached the screen; those answered with Failed are not included.
    return p ? p->shows : 0;
}

} // namespace kb::sdk
