#include "MapText.h"

#include "game/level/maps/LevelParser.h"
#include "game/level/maps/LevelValidator.h"

#include <gtest/gtest.h>

using namespace kb::game;
using kb::test::mapText;
using kb::test::rowLine;

namespace {

std::vector<Diagnostic> check(const std::string& text) {
    ParseResult r = LevelParser::parse(text, "levels/level05.txt");
    EXPECT_TRUE(r.ok()) << (r.errors.empty() ? "" : r.errors.front().text());
    return LevelValidator::validate(r.map);
}

std::string joined(const std::vector<Diagnostic>& ds) {
    std::string s;
    for (const auto& d : ds) s += d.text() + "\n";
    return s;
}

// An open lot that keeps every rule.
const std::string kLot = mapText({
    "##########",
    "#...P....#",
    "#...P....#",
    "#........#",
    "#..o.....#",
    "#...0....#",
    "#........#",
    "#........#",
    "#...^....#",
    "#........#",
    "##########",
});

TEST(LevelValidator, AcceptsAnOpenLot) { EXPECT_EQ(joined(check(kLot)), ""); }

struct Good {
    const char* what;
    std::string text;
};
void PrintTo(const Good& g, std::ostream* os) { *os << g.what; }
class GoodLayout : public ::testing::TestWithParam<Good> {};
TEST_P(GoodLayout, KeepsEveryRule) { EXPECT_EQ(joined(check(GetParam().text)), "") << GetParam().what; }

INSTANTIATE_TEST_SUITE_P(Layouts, GoodLayout, ::testing::Values(
    // A corner of two-cell lanes.
    Good{"two-lane corner", mapText({"############", "#........PP#", "#..........#", "#..#########", "#..#", "#..#", "#.^#", "#..#", "####"}, "W")},
    // One-cell lanes that turn only inside open 3x3 squares.
    Good{"squares", mapText({"###########", "#.........#", "#...###...#", "#...###...#", "##.#####.##", "##0#####.##", "##.#####.##",
                             "#...###...#", "#.^.###...#", "#...###...#", "########P##", "########P##", "###########"}, "N")},
    // Two-cell lanes on either side of a one-cell wall: centres 9 m apart.
    Good{"hairpin 9 m", mapText({"#######", "#.....#", "#.....#", "#.....#", "#..#..#", "#..#.P#", "#.^#.P#", "#..####", "####"}, "N")},
    // A one-cell lane that widens into a two-cell lane and carries straight on.
    Good{"widening", mapText({"#####", "##P##", "##P##", "#...#", "#...#", "#...#", "#...#", "##.##", "##^##", "##.##", "#####"})},
    // A cone in the open is something to steer round, not a wall.
    Good{"cone in the lot", mapText({"#########", "#...P...#", "#...P...#", "#.......#", "#.A.....#", "#.......#", "#...^...#", "#.......#", "#########"})},
    // A row of parked cars with the bay among them, the cars beside it leaving a gap; two rows
    // back to back across the aisle.
    Good{"parked cars", mapText({"#########", "#CCCPCCC#", "#CCCPCCC#", "#.......#", "#.......#", "#CC...CC#", "#CC.^.CC#",
                                 "#CC...CC#", "#CC...CC#", "#.......#", "#########"}, "S", "0.0003", "gap: 3.2\n")},
    Good{"parked cars east-west", mapText({"########", "#...CC##", "#...PP##", "#...CC##", "#......#", "#..^...#", "#......#", "########"}, "W")}),
    [](const ::testing::TestParamInfo<Good>& p) { return kb::test::caseName(p.param.what); });

struct Broken {
    const char* rule;
    std::string text;
    int line;             // where the report points
    const char* fragment; // what it says
};
void PrintTo(const Broken& b, std::ostream* os) { *os << b.rule; }
class BrokenLevel : public ::testing::TestWithParam<Broken> {};

TEST_P(BrokenLevel, IsRefusedOnTheRightLine) {
    const Broken& c = GetParam();
    auto issues = check(c.text);
    ASSERT_FALSE(issues.empty()) << c.rule;
    bool found = false;
    for (const auto& d : issues)
        if (d.line == c.line && d.message.find(c.fragment) != std::string::npos) found = true;
    EXPECT_TRUE(found) << c.rule << ": expected line " << c.line << " to say '" << c.fragment << "', got\n" << joined(issues);
}

std::string lotWith(int row, const char* replacement, const std::string& bay = "S", const std::string& fuel = "0.0003") {
    // Rows of kLot, one replaced.
    const char* rows[] = {"##########", "#...P....#", "#...P....#", "#........#", "#..o.....#", "#...0....#",
                          "#........#", "#........#", "#...^....#", "#........#", "##########"};
    std::string t = "level: 5\ntitle: Test\nfuel: " + fuel + "\nbay: " + bay + "\nmap:\n";
    for (int r = 0; r < 11; ++r) t += std::string(r == row ? replacement : rows[r]) + "\n";
    return t;
}

INSTANTIATE_TEST_SUITE_P(Rules, BrokenLevel, ::testing::Values(
    // Header values out of range.
    Broken{"level out of range", [] { std::string s = kLot; s.replace(0, 8, "level: 61"); return s; }(), 1, "level must be 1..60"},
    Broken{"no fuel at all", lotWith(-1, "", "S", "0"), 3, "fuel must be a share"},
    // Spawn: none, two, no room.
    Broken{"no spawn", lotWith(8, "#........#"), rowLine(0), "no spawn point"},
    Broken{"two spawns", lotWith(9, "#.....<..#"), rowLine(9), "a second spawn point; the first is on line 14"},
    Broken{"spawn against a wall", lotWith(8, "#>.......#"), rowLine(8), "needs drivable cells ahead and behind"},
    // Checkpoints: numbered from 0, once each, in order, with room.
    Broken{"checkpoint 0 missing", lotWith(5, "#...1....#"), rowLine(5), "checkpoint 0 is missing"},
    Broken{"checkpoint twice", lotWith(6, "#......0.#"), rowLine(6), "checkpoint 0 appears twice; the first is on line 11"},
    Broken{"checkpoints out of order",
           mapText({"#######", "#.....#", "#..P..#", "#..P..#", "#.....#", "###0###", "###.###", "###1###", "#.....#", "#..^..#", "#.....#", "#######"}),
           rowLine(5), "checkpoint 0 cannot be reached without passing checkpoint 1 first"},
    Broken{"checkpoint without room", mapText({"##########", "###0######", "#...P....#", "#...P....#", "#........#", "#........#",
                                               "#........#", "#...^....#", "#........#", "##########"}),
           rowLine(1), "checkpoint 0 needs drivable cells ahead and behind"},
    // The bay: there, two cells in line with its opening, onto room to line up, reachable.
    Broken{"no bay", mapText({"#######", "#.....#", "#.....#", "#.....#", "#..^..#", "#.....#", "#######"}), rowLine(0), "no parking bay"},
    Broken{"bay of three", lotWith(3, "#...P....#"), rowLine(1), "exactly two cells (P P), found 3"},
    Broken{"bay across its opening", mapText({"#########", "#...PP..#", "#.......#", "#.......#", "#.......#", "#...^...#", "#.......#", "#########"}),
           rowLine(1), "must lie in a line that opens to the S"},
    Broken{"bay opening onto a wall", lotWith(-1, "", "N"), rowLine(1), "opens to the N onto a cell a car cannot drive on"},
    Broken{"bay without room in front", lotWith(4, "#..o#....#"), rowLine(3), "two drivable cells straight out"},
    Broken{"bay walled off", lotWith(4, "##########"), rowLine(1), "the parking bay cannot be reached"},
    // Everything on the route must be reachable.
    Broken{"checkpoint walled off", mapText({"##########", "#...P....#", "#...P....#", "#........#", "#........#", "#####.####",
                                             "#0..#....#", "#...#....#", "#...#.^..#", "#...#....#", "##########"}),
           rowLine(6), "checkpoint 0 cannot be reached from the spawn"},
    Broken{"fuel can walled off", mapText({"##########", "#...P....#", "#...P....#", "#........#", "#........#", "#####.####",
                                           "#F..#....#", "#...#....#", "#...#.^..#", "#...#....#", "##########"}),
           rowLine(6), "a fuel can cannot be reached"},
    Broken{"coin walled off", mapText({"##########", "#...P....#", "#...P....#", "#........#", "#........#", "#####.####",
                                       "#o..#....#", "#...#....#", "#...#.^..#", "#...#....#", "##########"}),
           rowLine(6), "a coin cannot be reached"},
    // The course is closed by walls.
    Broken{"open edge", lotWith(9, "#........."), rowLine(9), "road next to the edge of the course"},
    // One-cell lanes turn only in open squares or two-cell lanes.
    Broken{"one-cell corner", mapText({"##########", "#......PP#", "#.########", "#.#", "#.#", "#^#", "#.#", "###"}, "W"),
           rowLine(1), "a turn in a one-cell lane"},
    Broken{"one-cell lane into the side of a two-cell lane",
           mapText({"###########", "#.......PP#", "#.........#", "#####.#####", "#####.#", "#####^#", "#####.#", "#######"}, "W"),
           rowLine(2), "a turn in a one-cell lane"},
    // Hairpins: lane centres at least 9 m apart.
    Broken{"tight hairpin", mapText({"#####", "#...#", "#...#", "#...#", "#.#P#", "#.#P#", "#.###", "#^#", "#.#", "###"}, "N"),
           rowLine(4), "a hairpin with lane centres 6.0 m apart"},
    // Parked cars stand in stalls of two cells along the bay's axis; a gap needs cars beside the bay.
    Broken{"parked car of one cell", lotWith(6, "#......C.#"), rowLine(6), "takes two cells in a line along the bay's axis (north-south); this run has 1"},
    Broken{"parked car across the axis", lotWith(6, "#.....CC.#"), rowLine(6), "this run has 1"},
    Broken{"gap too narrow for the widest car",
           mapText({"#######", "#.CPC.#", "#.CPC.#", "#.....#", "#.....#", "#..^..#", "#.....#", "#######"}, "S", "0.0003", "gap: 2.5\n"),
           5, "gap must be 3.0 to 4.4 metres, not 2.5"},
    Broken{"gap with no car beside the bay", [] { std::string s = kLot; return s.replace(s.find("map:"), 4, "gap: 3.5\nmap:"); }(), 5,
           "no parked car (C C) stands beside the bay"},
    // Fuel for the route, counting refills.
    Broken{"too little fuel", lotWith(-1, "", "S", "0.002"), 3, "of a tank between refills"}),
    [](const ::testing::TestParamInfo<Broken>& p) { return kb::test::caseName(p.param.rule); });

TEST(LevelValidator, FuelEstimateCountsRefills) {
    // The same long corridor course with and without a can halfway.
    auto course = [](bool can) {
        std::string mid = can ? "#F#" : "#.#";
        std::vector<std::string> rows = {"###", "#P#", "#P#"};
        for (int i = 0; i < 20; ++i) rows.push_back(i == 10 ? mid : "#.#");
        rows.push_back("#^#");
        rows.push_back("#.#");
        rows.push_back("###");
        std::string t = "level: 40\ntitle: t\nfuel: 0.0005\nbay: S\nmap:\n";
        for (const auto& r : rows) t += r + "\n";
        return LevelParser::parse(t, "f").map;
    };
    auto without = LevelValidator::estimateFuel(course(false));
    auto with = LevelValidator::estimateFuel(course(true));
    EXPECT_GT(without.frames, 0);
    EXPECT_NEAR(with.frames, without.frames, without.frames * 0.1);
    EXPECT_LT(with.worstShare, without.worstShare * 0.8) << "a can halfway roughly halves the longest stretch";
}

} // namespace
