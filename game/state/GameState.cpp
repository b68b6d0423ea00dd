/*
 * Builds the numbered preference keys, reads and raises a level's best star count, and maps a
 * level to the scene that hosts it. The write path for stars goes through the read path, so both
 * judge a stored value by the same range. The scene lookup uses constant tables alone.
 */
#include "GameState.h"

#include "engine/prefs/PrefStore.h"

#include <algorithm>
#include <array>

namespace kb::state {

std::string carUnlockKey(int32_t carIndex) { return std::string(kCarUnlockPrefix) + std::to_string(carIndex); }

std::string starsKey(int32_t level) { return std::string(kStarsPrefix) + std::to_string(level); }

int32_t bestStars(const PrefStore& store, int32_t level) {
    const int32_t v = store.getInt(starsKey(level));
    return v >= 1 && v <= kMaxStars ? v : 0;
}

// A stored count outside 1..3 reads as 0 through bestStars, so the next valid count replaces it.
// An equal count writes nothing and returns false.
bool recordStars(PrefStore& store, int32_t level, int32_t stars) {
    if (stars < 1 || stars > kMaxStars || bestStars(store, level) >= stars) return false;
    store.setInt(starsKey(level), stars);
    return true;
}

namespace {
constexpr std::array<const char*, 10> kGameplay = {"GamePlay",   "GamePlay 2", "GamePlay 3", "GamePlay 4",
                                                   "GamePlay 5", "GamePlay 6", "GamePlay 7", "GamePlay 8",
                                                   "GamePlay 9", "GamePlay 10"};
// Tested first; these win over the ranges below.
constexpr std::array<int32_t, 13> kFirstScene = {2, 25, 32, 35, 42, 43, 44, 45, 52, 54, 55, 56, 59};
struct Range {
    int32_t from, to, single;
    const char* scene;
};
constexpr std::array<Range, 9> kRanges = {{
    {11, 15, 1, "GamePlay 2"},
    {16, 20, 3, "GamePlay 7"},
    {21, 25, 4, "GamePlay 8"},
    {26, 30, 5, "GamePlay 9"},
    {31, 35, 6, "GamePlay 3"},
    {36, 40, 7, "GamePlay 4"},
    {41, 45, 8, "GamePlay 5"},
    {46, 50, 9, "GamePlay 6"},
    {51, 60, 10, "GamePlay 10"},
}};
} // namespace

// The exception list must be searched before the ranges: 25 lies in 21..25 yet gives "GamePlay",
// while 24 gives "GamePlay 8".
std::optional<std::string> SceneForLevel(int32_t level) {
    if (std::find(kFirstScene.begin(), kFirstScene.end(), level) != kFirstScene.end()) return std::string("GamePlay");
    for (const Range& r : kRanges)
        if ((level >= r.from && level <= r.to) || level == r.single) return std::string(r.scene);
    return std::nullopt;
}

const char* const* gameplayScenes() { return kGameplay.data(); }

bool isGameplayScene(std::string_view name) {
    return std::find(kGameplay.begin(), kGameplay.end(), name) != kGameplay.end();
}

} // namespace kb::state
