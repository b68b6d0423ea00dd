/*
 * Ties four component classes to the strings they are registered under, each string being the same
 * as the C++ class name.
 */
#include "SelectionTypes.h"

#include "CharacterSelector.h"
#include "LevelStars.h"
#include "OwnedBadge.h"
#include "levenew.h"

namespace kb::game {

void registerSelectionTypes() {
    registerClass<CharacterSelector>("CharacterSelector");
    registerClass<levenew>("levenew");
    registerClass<OwnedBadge>("OwnedBadge");
    registerClass<LevelStars>("LevelStars");
}

} // namespace kb::game
