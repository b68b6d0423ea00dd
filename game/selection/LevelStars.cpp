/*
 * Turns each level's best score into a row of star images parented to that level's button. One
 * pass at start walks the children of `Levels`, passes over those without a level number for a
 * name or without stars, and hands the rest to the row builder. A score saved after that pass does
 * not change the rows already built.
 */
#include "LevelStars.h"

#include "game/state/GameState.h"

#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

#include <charconv>

namespace kb::game {

namespace {
// Succeeds only when the whole name is a number of 1 or more: "12" gives 12, while "12a", "0" and
// an empty name are refused. `n` may have been written even when the result is false.
bool levelNumber(const std::string& name, int32_t& n) {
    auto [p, ec] = std::from_chars(name.data(), name.data() + name.size(), n);
    return ec == std::errc() && p == name.data() + name.size() && n >= 1;
}
} // namespace

void LevelStars::start() {
    m_starred = 0;
    if (!Levels) return;
    PrefStore& store = gameObject().engine().prefs();
    for (size_t i = 0; i < Levels->childCount(); ++i) {
        GameObject* button = Levels->child(i);
        int32_t n = 0;
        if (!button || !levelNumber(button->name(), n)) continue;
        const int32_t stars = state::bestStars(store, n);
        if (stars > 0) addStars(*button, stars);
    }
}

void LevelStars::addStars(GameObject& button, int32_t stars) {
    Engine& eng = gameObject().engine();
    // A button that already has its row is left alone, so its label is not raised a second time.
    if (button.findChild("Stars")) return;
    ++m_starred;
    if (GameObject* label = button.findChild("Label"))
        if (auto* r = label->get<RectTransform>()) r->offset.y += lift;
    GameObject* row = eng.createObject("Stars", &button);
    auto* rowRect = row->add<RectTransform>();
    rowRect->anchorMin = rowRect->anchorMax = {0.5f, 0};
    rowRect->pivot = {0.5f, 0};
    rowRect->offset = {0, 4};
    // With `starSize` 22 the row is 70 wide and the stars sit at -24, 0 and 24, which leaves gaps
    // of 2 between them.
    rowRect->size = {starSize * 3 + 4, starSize};
    for (int k = 0; k < state::kMaxStars; ++k) {
        GameObject* star = eng.createObject("Star" + std::to_string(k), row);
        auto* r = star->add<RectTransform>();
        r->anchorMin = r->anchorMax = {0.5f, 0.5f};
        r->size = {starSize, starSize};
        r->offset = {(static_cast<float>(k) - 1) * (starSize + 2), 0};
        auto* image = star->add<Image>();
        image->sprite = k < stars ? StarOn : StarOff;
        // The stars lie over the button, so they must not catch the press meant for it.
        image->raycastTarget = false;
    }
}

void LevelStars::describe(ClassBuilder<LevelStars>& c) {
    c.field("Levels", &LevelStars::Levels)
        .field("StarOn", &LevelStars::StarOn)
        .field("StarOff", &LevelStars::StarOff)
        .field("starSize", &LevelStars::starSize)
        .field("lift", &LevelStars::lift);
}

} // namespace kb::game
