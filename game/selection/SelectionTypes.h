#pragma once

namespace kb::game {

// Registers the garage's CharacterSelector and the level grid's levenew by their class names. Idempotent.
void registerSelectionTypes();

} // namespace kb::game
