#include "SelectionTypes.h"

#include "CharacterSelector.h"
#include "levenew.h"

namespace kb::game {

void registerSelectionTypes() {
    registerClass<CharacterSelector>("CharacterSelector");
    registerClass<levenew>("levenew");
}

} // namespace kb::game
