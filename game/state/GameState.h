#pragma once
// What the game remembers between screens and runs: the preference keys, their codes,
// and the level-to-scene table. Every screen reads the store at the moment it needs a
// value; nothing here caches.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kb {
class PrefStore;
}

namespace kb::state {

// ---- keys ----
inline constexpr std::string_view kLevel = "level";               // current level, from 1
inline constexpr std::string_view kClear = "clear";               // highest level the grid opens (1..61)
inline constexpr std::string_view kCoins = "coins";               // coin balance
inline constexpr std::string_view kCar = "car";                   // chosen car index, from 0
inline constexpr std::string_view kCarUnlockPrefix = "gadi";      // + car index: 2 once bought
inline constexpr std::string_view kRespawn = "Respawn";           // how the next level start places the car
inline constexpr std::string_view kCurrentIndex = "CurrentIndex"; // checkpoint last reached, from 0
inline constexpr std::string_view kSound = "Sound";               // sound effects: 2 on, 3 off
inline constexpr std::string_view kMusic = "Music";               // music: 2 on, 3 off
inline constexpr std::string_view kLevelOff = "leveloff";         // pending deep link to the level grid
inline constexpr std::string_view kCarOff = "caroff";             // pending deep link to the garage

// "gadi3" for car 3: no separator, no leading zeros.
std::string carUnlockKey(int32_t carIndex);

// ---- keys of the game's own ----
// Written and read only by the game's own screens (stars, the overview map, the clear screen's
// score); no controller of the design reads them, so they never change what it does.
inline constexpr std::string_view kStarsPrefix = "stars";       // + level: best stars earned there, 1..3
inline constexpr std::string_view kMapHidden = "mapHidden";     // 1: the overview map is folded away
inline constexpr std::string_view kSecondChance = "secondChance"; // 1: the level reloading was paid for by a video
inline constexpr int32_t kMaxStars = 3;

// "stars12" for level 12.
std::string starsKey(int32_t level);
// Keeps the best of the stored stars and `stars` for `level` (1..3; other values are ignored).
// True when the stored value changed.
bool recordStars(PrefStore& store, int32_t level, int32_t stars);
// The best stars stored for `level`, 0..3 (a value out of range reads 0).
int32_t bestStars(const PrefStore& store, int32_t level);

// ---- codes ----
// "Respawn": only RespawnCheckpoint is told apart by any reader; the others record what happened last.
inline constexpr int32_t kRespawnRestart = 1;    // restart pressed
inline constexpr int32_t kRespawnCheckpoint = 2; // a checkpoint was touched: next start places the car on it
inline constexpr int32_t kRespawnPlaced = 4;     // main menu started, or a checkpoint placement was done
inline constexpr int32_t kRespawnNextLevel = 5;  // next level pressed

inline constexpr int32_t kAudioOn = 2;
inline constexpr int32_t kAudioOff = 3;
inline constexpr int32_t kCarBought = 2;
inline constexpr int32_t kDeepLinkPending = 50;
inline constexpr int32_t kDeepLinkConsumed = 0;

// ---- payouts and prices ----
inline constexpr int32_t kCoinsPerLevel = 50;     // the clear screen pays 50 x level
inline constexpr int32_t kCoinsPerVideo = 1000;   // the main menu's rewarded video
inline constexpr int32_t kCarPriceStep = 5000;    // car k costs k x 5000
inline constexpr int32_t kLastLevel = 60;
inline constexpr int32_t kCarCount = 5;

// ---- arithmetic on stored values ----
// The store holds 32-bit integers. Coins, levels and progress grow by sums that a long game (or a
// hand-edited store) can push past its limits; they stop at the limit instead of wrapping round. A
// wrapped balance turns negative and would lock even the free car.
constexpr int32_t saturatingAdd(int32_t value, int64_t amount) {
    constexpr int64_t lo = INT32_MIN, hi = INT32_MAX;
    // Any amount beyond twice the range saturates the same way; keeping it small keeps the sum exact.
    amount = amount < 2 * lo ? 2 * lo : amount > 2 * hi ? 2 * hi : amount;
    const int64_t sum = static_cast<int64_t>(value) + amount;
    return static_cast<int32_t>(sum < lo ? lo : sum > hi ? hi : sum);
}

// ---- scenes ----
inline constexpr std::string_view kMainMenu = "MainMenu";
inline constexpr std::string_view kLevelSelect = "LevelSelect";
inline constexpr std::string_view kCarSelection = "CarSelection";
inline constexpr std::string_view kSplash = "Splash"; // the build's first scene; never loaded by name

// The gameplay scene that hosts `level`, or nothing outside 1..60.
std::optional<std::string> SceneForLevel(int32_t level);

// The gameplay scenes in table order, "GamePlay", "GamePlay 2" ... "GamePlay 10".
const char* const* gameplayScenes(); // 10 names
bool isGameplayScene(std::string_view name);

} // namespace kb::state
