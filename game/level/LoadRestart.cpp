/*
 * Turns the car's physics contacts into calls on the scene's finishscript, which start() looks up
 * once. Both callbacks go by the other object's tag and share two helpers, one for the car's own
 * collider and one for the pick-up effect. A checkpoint also writes its index and the respawn mode
 * to the prefs, and onCollisionEnter() later reads that mode to choose between the two fail
 * panels.
 */
#include "LoadRestart.h"

#include "finishscript.h"

#include "game/state/GameState.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"

#include <charconv>

namespace kb::game {

const char* const LoadRestart::kTriggerLine =
    "TRIGERED caaaaaaAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAR";

namespace {
// True only when the whole text is a number that fits int32_t: "12" gives 12, while "", " 12",
// "12a" and "99999999999" fail. For "12a" `out` has already become 12, so the result must be
// checked before `out` is used.
bool parseDecimal(const std::string& text, int32_t& out) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && !text.empty();
}
} // namespace

void LoadRestart::start() { FinsihScriptObject = gameObject().engine().findObjectOfType<finishscript>(); }

// Called first at the finish and at a barrier, so that this box makes no more contacts while the
// outcome plays.
void LoadRestart::switchOffCollider() {
    if (auto* box = gameObject().get<BoxCollider>()) box->setEnabled(false);
}

// Reads the position of `picked`, so it runs before the caller destroys that object.
// EffectPArticleTemp holds only the latest copy.
void LoadRestart::pickUpEffect(const GameObject& picked) {
    if (!EffectPArticle) return;
    Engine& e = gameObject().engine();
    GameObject* copy = e.instantiate(*EffectPArticle, EffectPArticle->transform().position(),
                                     EffectPArticle->transform().rotation());
    EffectPArticleTemp = copy;
    copy->transform().setPosition(picked.transform().position());
    EffectPArticle->setActive(true);
}

void LoadRestart::onTriggerEnter(GameObject& other) {
    log(kTriggerLine);
    finishscript* level = FinsihScriptObject.get();
    Engine& e = gameObject().engine();
    if (other.compareTag("Finish_Point")) {
        switchOffCollider();
        if (level) level->ClearSound();
        if (auto* body = gameObject().get<Rigidbody>()) body->setConstraints(RigidbodyConstraints::FreezePosition);
        if (level) level->DelayWithClear();
    }
    if (other.compareTag("coins")) {
        pickUpEffect(other);
        // The tag tests below still read `other`, so this relies on destroy() not freeing the
        // object at once.
        e.destroy(&other);
        if (level) {
            level->ShowingLevelText();
            level->CoinSoundPlay();
        }
    }
    if (other.compareTag("fUEL")) {
        pickUpEffect(other);
        e.destroy(&other);
        if (level) {
            level->fillTheFuel();
            level->CoinSoundPlay();
        }
    }
    if (other.compareTag("CheckPoint")) {
        pickUpEffect(other);
        int32_t index = 0;
        // A checkpoint not named by its position is a fault of the scene: it is picked up but saves nothing.
        const bool named = parseDecimal(other.name(), index);
        if (named) e.prefs().setInt(state::kCurrentIndex, index);
        else logError("checkpoint '" + other.name() + "' is not named by its position; nothing saved");
        if (named && level) level->CheckPointSavedMsgShow();
        log("col" + other.name());
        // Written only along with a valid index, so a badly named checkpoint leaves the earlier
        // saved pair as it was.
        if (named) e.prefs().setInt(state::kRespawn, state::kRespawnCheckpoint);
        e.destroy(&other);
        if (level) level->CoinSoundPlay();
    }
}

void LoadRestart::onCollisionEnter(GameObject& other) {
    if (!other.compareTag("Barrier")) return;
    finishscript* level = FinsihScriptObject.get();
    switchOffCollider();
    if (level) level->FailedSound();
    if (auto* body = gameObject().get<Rigidbody>()) body->setConstraints(RigidbodyConstraints::FreezePosition);
    // Comes after the freeze, so a car without a controller is still stopped by the barrier.
    if (!level) return;
    if (gameObject().engine().prefs().getInt(state::kRespawn) == state::kRespawnCheckpoint) level->FailedCanvasShowBefore();
    else level->FailedCanvasShow();
}

void LoadRestart::describe(ClassBuilder<LoadRestart>& c) {
    c.field("FinsihScriptObject", &LoadRestart::FinsihScriptObject)
        .field("EffectPArticle", &LoadRestart::EffectPArticle)
        .field("EffectPArticleTemp", &LoadRestart::EffectPArticleTemp);
}

} // namespace kb::game
