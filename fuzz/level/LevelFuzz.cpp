// Level map files under libFuzzer: the parser, the rules and the layout must take any bytes
// without crashing, hanging or reading out of bounds, and a map the rules accept must lay out.
#include "game/level/maps/LevelGeometry.h"
#include "game/level/maps/LevelParser.h"
#include "game/level/maps/LevelValidator.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kb::game;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    ParseResult parsed = LevelParser::parse(text, "fuzz.txt");
    for (const auto& e : parsed.errors)
        if (e.text().empty()) __builtin_trap();
    if (!parsed.ok()) return 0;
    auto issues = LevelValidator::validate(parsed.map);
    (void)LevelValidator::estimateFuel(parsed.map);
    if (!issues.empty()) return 0;
    CourseLayout c = LevelGeometry(parsed.map).layout();
    // What the rules promise the rest of the game.
    if (c.route.empty() || c.route.back().kind != RouteStop::Bay) __builtin_trap();
    if (!c.bay.area.containsBox(c.bay.trigger)) __builtin_trap();
    // A parked car never stands in the bay, nor overlaps another.
    for (size_t i = 0; i < c.parkedCars.size(); ++i) {
        if (overlaps(c.parkedCars[i].box, c.bay.trigger)) __builtin_trap();
        for (size_t j = i + 1; j < c.parkedCars.size(); ++j)
            if (overlaps(c.parkedCars[i].box, c.parkedCars[j].box)) __builtin_trap();
    }
    return 0;
}
