#pragma once
// Reads a level map file. The format, by example:
//
//   ; ';' starts a comment, to the end of the line
//   level: 12             ; 1..60, names the level object "Level 12"
//   title: First S-bend
//   fuel: 0.00040         ; fuelDecreaseRate: fraction of a full tank used per frame
//   bay: N                ; the side the parking bay opens to (N, E, S or W)
//   reverse: no           ; yes: the bay is to be entered backwards (optional, default no)
//   gap: 3.4              ; metres between the parked cars either side of the bay (optional)
//   hint: Mind the cones  ; one line shown to the player at the start (optional; no ';' in it)
//   map:
//   ##########
//   #>..o..1.#
//   #..####..#
//   ...
//
// Every line after `map:` is one row of 3 m cells, north at the top; short rows are padded
// with nothing. Symbols:
//   .  road              #  wall              B  barrier block      A  traffic cone
//   C  a parked car's stall: two cells in a line along the bay's axis (ParkedCars.h)
//   (space) nothing: outside the course
//   ^ > v <  the spawn, with the car heading north, east, south or west
//   P  the parking bay: two cells in a line, open towards `bay`
//   o  coin      F  fuel can      0-9  checkpoints, passed in this order
// Items stand on road. The parser checks the syntax only; LevelValidator checks the rules.
#include "LevelMap.h"

#include <string>
#include <string_view>
#include <vector>

namespace kb::game {

struct ParseResult {
    LevelMap map;
    std::vector<Diagnostic> errors;
    bool ok() const { return errors.empty(); }
};

class LevelParser {
public:
    static constexpr int kMaxCols = 64;
    static constexpr int kMaxRows = 64;
    static constexpr size_t kMaxBytes = 64 * 1024;

    // `file` is only used to name the file in messages.
    [[nodiscard]] static ParseResult parse(std::string_view text, const std::string& file);
    // Reads `path` from disk; messages name it `label` (defaults to the path).
    [[nodiscard]] static ParseResult parseFile(const std::string& path, const std::string& label = {});
};

} // namespace kb::game
