/*
 * Checks how level text turns into either a filled LevelMap or a list of diagnostics with line
 * numbers. Well-formed texts are parsed and compared field by field and cell by cell. Malformed
 * ones mostly come from a table in which one piece of a small good file is replaced, and a
 * parameterized test compares the first error with the expected line and wording. The last tests
 * cover several errors in one text, the size limit and reading from disk. Line numbers count from
 * 1 over the whole text, so adding a header line to a sample moves the expected numbers below it.
 */
#include "MapText.h"

#include "game/level/maps/LevelParser.h"
#include "tests/support/SceneFixture.h"

#include <gtest/gtest.h>

using namespace kb::game;
using kb::test::mapText;

namespace {

const char* const kLot = R"(; a comment line
level: 7          ; the level number
title: A lot
fuel: 0.00025
bay: N
reverse: yes
map:
######
#.>..#
#.o..#
#0F.A#
#B.P.#
###P##
  ###
)";

TEST(LevelParser, ReadsTheHeaderAndEverySymbol) {
    ParseResult r = LevelParser::parse(kLot, "levels/level07.txt");
    // The message is only evaluated when the check fails, so front() is not called on an empty
    // list.
    ASSERT_TRUE(r.ok()) << r.errors.front().text();
    const LevelMap& m = r.map;
    EXPECT_EQ(m.number, 7);
    EXPECT_EQ(m.title, "A lot");
    EXPECT_FLOAT_EQ(m.fuelRate, 0.00025f);
    EXPECT_EQ(m.bayOpening, Heading::North);
    EXPECT_TRUE(m.reverseBay);
    EXPECT_EQ(m.firstMapLine, 8);
    // The width is that of the longest row. The last row has five characters and is filled up to
    // six.
    ASSERT_EQ(m.cols(), 6);
    ASSERT_EQ(m.rows(), 7);
    // Cells are addressed column first, then row, both from 0: the '>' is in the third column of
    // the second row.
    EXPECT_EQ(m.at(2, 1).item, Item::Spawn);
    EXPECT_EQ(m.at(2, 1).heading, Heading::East);
    EXPECT_EQ(m.at(2, 2).item, Item::Coin);
    EXPECT_EQ(m.at(1, 3).item, Item::Checkpoint);
    EXPECT_EQ(m.at(1, 3).checkpoint, 0);
    EXPECT_EQ(m.at(2, 3).item, Item::Fuel);
    EXPECT_EQ(m.at(4, 3).ground, Ground::Cone);
    EXPECT_EQ(m.at(1, 4).ground, Ground::Barrier);
    EXPECT_EQ(m.at(3, 5).item, Item::Bay);
    EXPECT_EQ(m.at(0, 0).ground, Ground::Wall);
    // Items stand on road; a short row is padded with nothing.
    EXPECT_EQ(m.at(2, 2).ground, Ground::Road);
    // Column 0 is a space written in the row, column 5 below is the padding; both must read as
    // Void.
    EXPECT_EQ(m.at(0, 6).ground, Ground::Void);
    EXPECT_EQ(m.at(5, 6).ground, Ground::Void);
    EXPECT_TRUE(m.drivable(3, 1));
    EXPECT_FALSE(m.drivable(4, 3)) << "a cone blocks its cell";
    // Asking outside the grid is allowed and answers that the cell cannot be driven on.
    EXPECT_FALSE(m.drivable(-1, 0));
}

TEST(LevelParser, ReadsParkedCarsAndTheGapTheyLeaveBesideTheBay) {
    ParseResult r = LevelParser::parse(mapText({"#######", "#CCPCC#", "#CCPCC#", "#.....#", "#..^..#", "#.....#", "#######"}, "S",
                                               "0.0003", "gap: 3.4\n"),
                                       "levels/level05.txt");
    ASSERT_TRUE(r.ok()) << r.errors.front().text();
    EXPECT_FLOAT_EQ(r.map.bayGap, 3.4f);
    EXPECT_EQ(r.map.headerLine[LevelMap::KeyGap], 5);
    EXPECT_EQ(r.map.at(1, 1).ground, Ground::ParkedCar);
    EXPECT_EQ(r.map.at(5, 2).ground, Ground::ParkedCar);
    EXPECT_FALSE(r.map.drivable(2, 2)) << "a parked car blocks its stall";
    EXPECT_EQ(LevelParser::parse(kLot, "l").map.bayGap, 0.0f) << "no gap unless the map gives one";
}

TEST(LevelParser, TheHintIsOptionalAndKeepsItsColons) {
    ParseResult none = LevelParser::parse(kLot, "levels/level07.txt");
    ASSERT_TRUE(none.ok());
    EXPECT_EQ(none.map.hint, "");
    std::string text = kLot;
    text.replace(text.find("map:"), 4, "hint:  Back in: the bay opens north   ; not this\nmap:");
    ParseResult r = LevelParser::parse(text, "levels/level07.txt");
    ASSERT_TRUE(r.ok()) << r.errors.front().text();
    // Only the first colon divides key from value; the blanks around the value and everything from
    // the semicolon on are dropped.
    EXPECT_EQ(r.map.hint, "Back in: the bay opens north");
    EXPECT_EQ(r.map.headerLine[LevelMap::KeyHint], 7);
}

TEST(LevelParser, ReadsEveryHeadingAndWindowsLineEnds) {
    struct Row {
        char symbol;
        Heading heading;
    };
    for (Row row : {Row{'^', Heading::North}, Row{'>', Heading::East}, Row{'v', Heading::South}, Row{'<', Heading::West}}) {
        // Every line ends in a carriage return and line feed, header and grid alike. The grid is
        // the smallest that holds a heading: one spawn cell walled in, with no bay, which the
        // parser accepts.
        std::string text = "level: 1\r\ntitle: t\r\nfuel: 0.001\r\nbay: W\r\nmap:\r\n###\r\n#" + std::string(1, row.symbol) + "#\r\n###\r\n";
        ParseResult r = LevelParser::parse(text, "f");
        ASSERT_TRUE(r.ok()) << r.errors.front().text();
        EXPECT_EQ(r.map.at(1, 1).heading, row.heading) << row.symbol;
        EXPECT_EQ(r.map.bayOpening, Heading::West);
        EXPECT_FALSE(r.map.reverseBay);
        EXPECT_EQ(r.map.cols(), 3) << "the carriage return is not a cell";
    }
}

// One row of the table of malformed texts. Only the first error is described, so a text may cause
// further ones without failing its case.
struct BadInput {
    const char* what;
    std::string text;
    int line;             // expected line of the first error (0: about the file)
    const char* fragment; // expected in its message
};

// GoogleTest finds this by argument lookup and prints the description of a failing case instead of
// the raw bytes of the struct.
void PrintTo(const BadInput& b, std::ostream* os) { *os << b.what; }
class BadLevelText : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadLevelText, IsRefusedWithItsLine) {
    const BadInput& c = GetParam();
    ParseResult r = LevelParser::parse(c.text, "levels/level05.txt");
    // Fatal, because the first error is read next and there would be none.
    ASSERT_FALSE(r.ok()) << c.what;
    const Diagnostic& d = r.errors.front();
    EXPECT_EQ(d.line, c.line) << c.what << ": " << d.text();
    EXPECT_NE(d.message.find(c.fragment), std::string::npos) << c.what << ": " << d.text();
    EXPECT_EQ(d.file, "levels/level05.txt");
    if (c.line > 0) {
        EXPECT_EQ(d.text().rfind("levels/level05.txt:" + std::to_string(c.line) + ": ", 0), 0u) << d.text();
    }
}

const std::string kGood = "level: 5\ntitle: t\nfuel: 0.0003\nbay: S\nmap:\n###\n#.#\n###\n";
// Replaces the first occurrence only, in a copy. The piece must be in kGood: otherwise find gives
// npos and replace throws std::out_of_range.
std::string with(const std::string& from, const std::string& to) {
    std::string t = kGood;
    t.replace(t.find(from), from.size(), to);
    return t;
}

INSTANTIATE_TEST_SUITE_P(Cases, BadLevelText,
    ::testing::Values(
        // A key the format does not have.
        BadInput{"unknown key", with("title: t\n", "title: t\nspeed: 4\n"), 3, "unknown key 'speed'"},
        // The same key twice.
        BadInput{"repeated key", with("bay: S\n", "bay: S\nlevel: 6\n"), 5, "given twice (first on line 1)"},
        // Values of the wrong kind.
        BadInput{"level not a number", with("level: 5", "level: five"), 1, "expected a whole number"},
        BadInput{"fuel not a number", with("fuel: 0.0003", "fuel: lots"), 3, "expected a number"},
        BadInput{"fuel with trailing junk", with("fuel: 0.0003", "fuel: 0.0003x"), 3, "expected a number"},
        BadInput{"bay not a side", with("bay: S", "bay: up"), 4, "expected N, E, S or W"},
        BadInput{"reverse not yes or no", with("bay: S\n", "bay: S\nreverse: maybe\n"), 5, "expected yes or no"},
        BadInput{"gap not a number", with("bay: S\n", "bay: S\ngap: wide\n"), 5, "gap: expected metres"},
        BadInput{"empty hint", with("bay: S\n", "bay: S\nhint:\n"), 5, "hint: is empty"},
        // Lines that are not key: value.
        BadInput{"stray header line", with("title: t\n", "title: t\nhello\n"), 3, "expected 'key: value'"},
        // Required parts missing.
        BadInput{"no map line", "level: 5\ntitle: t\nfuel: 0.0003\nbay: S\n", 0, "no 'map:' line"},
        BadInput{"no fuel", "level: 5\ntitle: t\nbay: S\nmap:\n###\n", 0, "missing 'fuel:'"},
        BadInput{"empty map", "level: 5\ntitle: t\nfuel: 0.0003\nbay: S\nmap:\n\n\n", 5, "no rows"},
        // Grid symbols.
        BadInput{"unknown symbol", with("#.#", "#x#"), 7, "unknown map symbol 'x' in column 2"},
        BadInput{"tab in the grid", with("#.#", "#\t#"), 7, "use spaces, not tabs"},
        BadInput{"control byte", with("#.#", std::string("#\x01#")), 7, "byte 0x01"},
        // Size limits (the fuzzer and the engine rely on them).
        BadInput{"row too wide", with("#.#", std::string(65, '#')), 7, "wider than 64"},
        BadInput{"too many rows", with("###\n#.#\n###\n", [] {
                     std::string s;
                     for (int i = 0; i < 70; ++i) s += "###\n";
                     return s;
                 }()), 70, "more than 64 rows"}),
    [](const ::testing::TestParamInfo<BadInput>& p) { return kb::test::caseName(p.param.what); });

// A bad value must not stop the parser: the two header errors and the unknown symbol in the grid
// all come out of one pass, in the order of their lines.
TEST(LevelParser, ReportsEveryErrorNotJustTheFirst) {
    ParseResult r = LevelParser::parse("level: x\ntitle: t\nfuel: y\nbay: S\nmap:\n#?#\n", "f");
    ASSERT_EQ(r.errors.size(), 3u);
    EXPECT_EQ(r.errors[0].line, 1);
    EXPECT_EQ(r.errors[1].line, 3);
    EXPECT_EQ(r.errors[2].line, 6);
}

TEST(LevelParser, RefusesAnOversizedFileWithoutReadingIt) {
    // One byte over the limit. The text is also one enormous row with no header, so the check of
    // the message makes sure that the size is what gets reported first.
    ParseResult r = LevelParser::parse(std::string(LevelParser::kMaxBytes + 1, '#'), "big.txt");
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.errors.front().message.find("larger than"), std::string::npos);
}

TEST(LevelParser, NamesAFileItCannotRead) {
    // The first argument is the path to open, the second the name used in messages. The error
    // shows the second, with no line number.
    ParseResult r = LevelParser::parseFile("/nonexistent/level99.txt", "levels/level99.txt");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.errors.front().text(), "levels/level99.txt: cannot read the file");
}

TEST(LevelParser, ReadsAFileFromDisk) {
    kb::test::ScratchDir dir;
    dir.write("levels/level07.txt", kLot);
    ParseResult r = LevelParser::parseFile(dir.file("levels/level07.txt"), "levels/level07.txt");
    ASSERT_TRUE(r.ok());
    // The map remembers the name it was given, not the scratch folder's path on disk.
    EXPECT_EQ(r.map.file, "levels/level07.txt");
    EXPECT_EQ(r.map.number, 7);
}

} // namespace
