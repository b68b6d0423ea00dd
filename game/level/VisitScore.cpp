/*
 * Adds the two bonuses to the parking star; each bonus test rules out a second-chance visit
 * itself, so starsFor() needs no check of its own.
 */
#include "VisitScore.h"

namespace kb::game {

bool fuelStar(const VisitScore& s) { return !s.secondChance && s.fuelLeft >= kFuelStarShare; }

bool coinStar(const VisitScore& s) { return !s.secondChance && s.coinsPicked >= s.coinsInLevel; }

int32_t starsFor(const VisitScore& s) { return 1 + (fuelStar(s) ? 1 : 0) + (coinStar(s) ? 1 : 0); }

} // namespace kb::game
