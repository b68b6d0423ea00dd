#pragma once
// One level as its map file describes it: the header values and a grid of 3 m cells, read
// as text (north at the top). Nothing here knows the engine; LevelGeometry turns a map into
// world metres and LevelValidator says whether the game can rely on it.
#include <cstdint>
#include <string>
#include <vector>

namespace kb::game {

enum class Heading : uint8_t { North, East, South, West };

// What stands on a cell. Everything but Road and the items on it blocks a car.
enum class Ground : uint8_t {
    Void,    // outside the course: no ground at all
    Road,
    Wall,    // tall concrete
    Barrier, // striped block
    Cone,    // a traffic cone in the middle of the cell
    ParkedCar, // half of a parked car's stall (ParkedCars.h)
};

enum class Item : uint8_t { None, Coin, Fuel, Checkpoint, Spawn, Bay };

struct CellPos {
    int col = 0, row = 0;
    bool operator==(const CellPos&) const = default;
};

struct MapCell {
    Ground ground = Ground::Void;
    Item item = Item::None;
    int checkpoint = -1;            // its number, for a checkpoint
    Heading heading = Heading::North; // for the spawn
};

// A problem found in a map file, tied to the line it concerns (0 when it concerns the file).
struct Diagnostic {
    std::string file;
    int line = 0;
    std::string message;
    std::string text() const { return line > 0 ? file + ":" + std::to_string(line) + ": " + message : file + ": " + message; }
};

class LevelMap {
public:
    std::string file;   // how messages name the file, e.g. "levels/level05.txt"
    int number = 0;     // 1..60
    std::string title;
    std::string hint;   // one line for the player at the level's start (optional)
    float fuelRate = 0; // fraction of a full tank used per frame
    Heading bayOpening = Heading::South; // the side the bay's open end faces
    bool reverseBay = false;             // the bay is to be entered backwards
    // Metres of clear width the parked cars either side of the bay leave for the car; 0 when the
    // map does not say, and they stand in the middle of their stalls.
    float bayGap = 0;
    int headerLine[7] = {};              // line of each key, for messages (see HeaderKey)
    int firstMapLine = 0;                // line of row 0

    enum HeaderKey { KeyLevel, KeyTitle, KeyFuel, KeyBay, KeyReverse, KeyGap, KeyHint };

    int cols() const { return m_cols; }
    int rows() const { return m_rows; }
    void resize(int cols, int rows);
    bool inside(int col, int row) const { return col >= 0 && row >= 0 && col < m_cols && row < m_rows; }
    const MapCell& at(int col, int row) const { return m_cells[static_cast<size_t>(row * m_cols + col)]; }
    MapCell& at(int col, int row) { return m_cells[static_cast<size_t>(row * m_cols + col)]; }
    // A car may drive here: road, with or without an item. Outside the grid counts as blocked.
    bool drivable(int col, int row) const { return inside(col, row) && at(col, row).ground == Ground::Road; }
    bool drivable(CellPos p) const { return drivable(p.col, p.row); }
    int lineOfRow(int row) const { return firstMapLine + row; }

    // Every cell carrying `item`, in reading order.
    std::vector<CellPos> cellsWith(Item item) const;

private:
    int m_cols = 0, m_rows = 0;
    std::vector<MapCell> m_cells;
};

// Steps of one cell: north is up the text (row - 1).
inline int headingDCol(Heading h) { return h == Heading::East ? 1 : h == Heading::West ? -1 : 0; }
inline int headingDRow(Heading h) { return h == Heading::South ? 1 : h == Heading::North ? -1 : 0; }
inline Heading opposite(Heading h) { return static_cast<Heading>((static_cast<int>(h) + 2) % 4); }
inline CellPos step(CellPos p, Heading h, int n = 1) { return {p.col + n * headingDCol(h), p.row + n * headingDRow(h)}; }
const char* headingName(Heading h);

} // namespace kb::game
