#pragma once
// How a cleared visit of a level is scored in stars, from what the player did on the way:
//   1 star   for parking;
//   +1 star  for reaching the bay with at least half a tank (kFuelStarShare) left;
//   +1 star  for picking up every coin of the level (a level without coins gives it away).
// A visit that needed the second chance (a rewarded video reloaded the level) earns 1 star: its
// tank was filled again and its coins laid out afresh, so neither bonus would mean anything.
#include <cstdint>

namespace kb::game {

inline constexpr float kFuelStarShare = 0.5f;

struct VisitScore {
    float fuelLeft = 0;        // the gauge's fill when the car reached the bay, 0..1
    int32_t coinsPicked = 0;   // coins picked up during the visit
    int32_t coinsInLevel = 0;  // coins the level held when the visit started
    bool secondChance = false; // the visit began with a reload paid for by a video
};

bool fuelStar(const VisitScore& s);
bool coinStar(const VisitScore& s);
// 1..3.
int32_t starsFor(const VisitScore& s);

} // namespace kb::game
