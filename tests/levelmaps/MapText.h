#pragma once
// Builds level files for tests: a header and rows of the grid, one string a row.
#include <cctype>
#include <initializer_list>
#include <string>

namespace kb::test {

inline std::string mapText(std::initializer_list<const char*> rows, const std::string& bay = "S", const std::string& fuel = "0.0003",
                           const std::string& extra = "") {
    std::string t = "level: 5\ntitle: Test\nfuel: " + fuel + "\nbay: " + bay + "\n" + extra + "map:\n";
    for (const char* r : rows) t += std::string(r) + "\n";
    return t;
}

// The line of grid row `row` in a file made by mapText with `extraLines` lines of `extra`.
inline int rowLine(int row, int extraLines = 0) { return 6 + extraLines + row; }

// A test-case name from a description: letters and digits, the rest underscores.
inline std::string caseName(std::string n) {
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
}

} // namespace kb::test
