/*
 * Reads a level's text into a LevelMap in two stages: header lines of key and value up to "map:",
 * then the grid, one character per cell. Errors are collected with their line numbers, so one run
 * can report several; only those that leave no usable grid end it early. parseFile() loads the
 * file into memory and hands it to parse(). Whether the values make a playable level is not judged
 * here.
 */
#include "LevelParser.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace kb::game {

namespace {

// Errors past this count are dropped silently while parsing goes on.
constexpr size_t kMaxErrors = 40;

// The result is a view into the caller's text and is valid only as long as that text.
std::string_view trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

// For grid rows: leading spaces stay because they are columns. Tabs stay too, so that a tab at the
// end of a row is still reported as an unknown symbol.
std::string_view trimRight(std::string_view s) {
    size_t e = s.size();
    while (e > 0 && (s[e - 1] == ' ' || s[e - 1] == '\r')) --e;
    return s.substr(0, e);
}

// Applied to header lines only, so a title or hint cannot contain a semicolon, and in the grid one
// is an unknown symbol.
std::string_view stripComment(std::string_view s) {
    size_t semi = s.find(';');
    return semi == std::string_view::npos ? s : s.substr(0, semi);
}

std::string printable(char c) {
    if (c >= 33 && c < 127) return std::string("'") + c + "'";
    char buf[16];
    // The cast keeps a negative char from being widened with its sign, which would print
    // 0xffffffe9 instead of 0xe9.
    std::snprintf(buf, sizeof buf, "byte 0x%02x", static_cast<unsigned char>(c));
    return buf;
}

// At most nine characters, sign included, so the largest value is 999999999 and n cannot overflow.
// On failure out is left as it was.
bool parseInt(std::string_view v, int& out) {
    if (v.empty() || v.size() > 9) return false;
    int sign = 1;
    size_t i = 0;
    if (v[0] == '-' || v[0] == '+') {
        sign = v[0] == '-' ? -1 : 1;
        i = 1;
    }
    if (i == v.size()) return false;
    int n = 0;
    for (; i < v.size(); ++i) {
        if (v[i] < '0' || v[i] > '9') return false;
        n = n * 10 + (v[i] - '0');
    }
    out = sign * n;
    return true;
}

// strtof needs a terminated string, hence the copy. The whole value must be used up, so "0.5x"
// fails; "inf" and "nan" are refused by the finite test.
bool parseFloat(std::string_view v, float& out) {
    if (v.empty() || v.size() > 32) return false;
    std::string s(v);
    char* end = nullptr;
    errno = 0;
    float f = std::strtof(s.c_str(), &end);
    if (errno != 0 || end != s.c_str() + s.size() || !std::isfinite(f)) return false;
    out = f;
    return true;
}

bool parseHeading(std::string_view v, Heading& out) {
    if (v == "N") out = Heading::North;
    else if (v == "E") out = Heading::East;
    else if (v == "S") out = Heading::South;
    else if (v == "W") out = Heading::West;
    else return false;
    return true;
}

// Starts from a road cell, so every item symbol also means road beneath it. A digit is the
// checkpoint's number, which limits a map to the numbers 0 to 9.
bool symbolCell(char ch, MapCell& cell) {
    cell = MapCell{};
    cell.ground = Ground::Road;
    switch (ch) {
    case ' ': cell.ground = Ground::Void; return true;
    case '.': return true;
    case '#': cell.ground = Ground::Wall; return true;
    case 'B': cell.ground = Ground::Barrier; return true;
    case 'A': cell.ground = Ground::Cone; return true;
    case 'C': cell.ground = Ground::ParkedCar; return true;
    case 'o': cell.item = Item::Coin; return true;
    case 'F': cell.item = Item::Fuel; return true;
    case 'P': cell.item = Item::Bay; return true;
    case '^': cell.item = Item::Spawn; cell.heading = Heading::North; return true;
    case '>': cell.item = Item::Spawn; cell.heading = Heading::East; return true;
    case 'v': cell.item = Item::Spawn; cell.heading = Heading::South; return true;
    case '<': cell.item = Item::Spawn; cell.heading = Heading::West; return true;
    default:
        if (ch >= '0' && ch <= '9') {
            cell.item = Item::Checkpoint;
            cell.checkpoint = ch - '0';
            return true;
        }
        return false;
    }
}

} // namespace

ParseResult LevelParser::parse(std::string_view text, const std::string& file) {
    ParseResult result;
    LevelMap& map = result.map;
    map.file = file;
    auto error = [&](int line, std::string message) {
        if (result.errors.size() < kMaxErrors) result.errors.push_back({file, line, std::move(message)});
    };
    if (text.size() > kMaxBytes) {
        error(0, "file is larger than " + std::to_string(kMaxBytes) + " bytes");
        return result;
    }

    // Split into lines, keeping their numbers.
    std::vector<std::string_view> lines;
    // Empty lines are kept so that line numbers stay true. A newline at the very end adds no
    // further line.
    for (size_t pos = 0; pos <= text.size();) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string_view::npos) {
            if (pos < text.size()) lines.push_back(text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, nl - pos));
        pos = nl + 1;
    }

    // Must stay in the order of LevelMap::HeaderKey: the index found here selects the case below
    // and the slot in headerLine.
    static constexpr const char* kKeys[] = {"level", "title", "fuel", "bay", "reverse", "gap", "hint"};
    constexpr int kKeyCount = static_cast<int>(std::size(kKeys));
    bool seen[kKeyCount] = {};
    size_t i = 0;
    bool mapStarted = false;
    for (; i < lines.size(); ++i) {
        int lineNo = static_cast<int>(i) + 1;
        std::string_view line = trim(stripComment(lines[i]));
        if (line.empty()) continue;
        if (line == "map:") {
            mapStarted = true;
            map.firstMapLine = lineNo + 1;
            ++i;
            break;
        }
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            error(lineNo, "expected 'key: value' or 'map:'");
            continue;
        }
        // Only the first colon splits the line, so a title may contain others.
        std::string_view key = trim(line.substr(0, colon)), value = trim(line.substr(colon + 1));
        int k = -1;
        for (int j = 0; j < kKeyCount; ++j)
            if (key == kKeys[j]) k = j;
        if (k < 0) {
            error(lineNo, "unknown key '" + std::string(key) + "' (expected level, title, fuel, bay, reverse, gap or hint)");
            continue;
        }
        // The first value stands and the repeated one is ignored.
        if (seen[k]) {
            error(lineNo, "'" + std::string(key) + "' is given twice (first on line " + std::to_string(map.headerLine[k]) + ")");
            continue;
        }
        // Set before the value is read, so a bad value is not reported as missing as well.
        seen[k] = true;
        map.headerLine[k] = lineNo;
        switch (k) {
        case LevelMap::KeyLevel:
            if (!parseInt(value, map.number)) error(lineNo, "level: expected a whole number, got '" + std::string(value) + "'");
            break;
        case LevelMap::KeyTitle:
            if (value.empty()) error(lineNo, "title: is empty");
            map.title = std::string(value);
            break;
        case LevelMap::KeyFuel:
            if (!parseFloat(value, map.fuelRate)) error(lineNo, "fuel: expected a number, got '" + std::string(value) + "'");
            break;
        case LevelMap::KeyBay:
            if (!parseHeading(value, map.bayOpening)) error(lineNo, "bay: expected N, E, S or W, got '" + std::string(value) + "'");
            break;
        case LevelMap::KeyReverse:
            if (value == "yes") map.reverseBay = true;
            else if (value == "no") map.reverseBay = false;
            else error(lineNo, "reverse: expected yes or no, got '" + std::string(value) + "'");
            break;
        case LevelMap::KeyGap:
            if (!parseFloat(value, map.bayGap)) error(lineNo, "gap: expected metres, got '" + std::string(value) + "'");
            break;
        case LevelMap::KeyHint:
            if (value.empty()) error(lineNo, "hint: is empty");
            map.hint = std::string(value);
            break;
        default: break;
        }
    }
    // The keys reverse, gap and hint may be left out; the map then keeps its defaults.
    for (int k : {LevelMap::KeyLevel, LevelMap::KeyTitle, LevelMap::KeyFuel, LevelMap::KeyBay})
        if (!seen[k]) error(0, std::string("missing '") + kKeys[k] + ":' in the header");
    if (!mapStarted) {
        error(0, "no 'map:' line: the grid is missing");
        return result;
    }

    std::vector<std::string_view> rows;
    // Only empty rows at the end are dropped. Those above or between others count as rows of Void,
    // since removing them would shift the map and its line numbers.
    for (; i < lines.size(); ++i) rows.push_back(trimRight(lines[i]));
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    if (rows.empty()) {
        error(map.firstMapLine - 1, "the map has no rows");
        return result;
    }
    // Size limits are checked before the grid is allocated. The line reported is the first row too
    // many.
    if (rows.size() > static_cast<size_t>(kMaxRows)) {
        error(map.firstMapLine + kMaxRows, "the map has more than " + std::to_string(kMaxRows) + " rows");
        return result;
    }
    size_t cols = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].size() > static_cast<size_t>(kMaxCols)) {
            error(map.firstMapLine + static_cast<int>(r), "row is wider than " + std::to_string(kMaxCols) + " cells");
            return result;
        }
        cols = std::max(cols, rows[r].size());
    }
    // Every cell starts as Void, which fills shorter rows up to the widest one.
    map.resize(static_cast<int>(cols), static_cast<int>(rows.size()));
    for (size_t r = 0; r < rows.size(); ++r) {
        int lineNo = map.firstMapLine + static_cast<int>(r);
        for (size_t c = 0; c < rows[r].size(); ++c) {
            char ch = rows[r][c];
            MapCell cell;
            // A bad symbol leaves its cell Void and reading goes on, so further bad symbols are
            // reported too.
            if (!symbolCell(ch, cell)) {
                error(lineNo, "unknown map symbol " + printable(ch) + " in column " + std::to_string(c + 1) +
                                  (ch == '\t' ? " (use spaces, not tabs)" : ""));
                continue;
            }
            map.at(static_cast<int>(c), static_cast<int>(r)) = cell;
        }
    }
    return result;
}

ParseResult LevelParser::parseFile(const std::string& path, const std::string& label) {
    std::string name = label.empty() ? path : label;
    // Binary mode leaves carriage returns in the text; the trim functions remove them from line
    // ends.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ParseResult r;
        r.map.file = name;
        r.errors.push_back({name, 0, "cannot read the file"});
        return r;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    // The text lives only until parse() returns, which is enough because the map and the errors
    // hold their own strings.
    return parse(ss.str(), name);
}

} // namespace kb::game
