#pragma once
// A small overview map of the lot in a corner of the driving interface: the course's road and
// walls (drawn once, from the level's LevelInfo, into a texture of its own), the bay, the next
// checkpoint and the car, an arrow turned the way it faces, north up. `ToggleButton` folds it away
// and brings it back; the choice is remembered under "mapHidden" (a key of the game's own), so the
// next level starts the way the player left it.
//
// The map keeps the grid's proportions inside `Frame`; the markers are placed by their anchors,
// as shares of the map, so the canvas's shape never matters. It reads the level controller's
// chosen level and spawned car, so it comes after the controller in the scene.
#include "engine/core/Api.h"

#include <vector>

namespace kb {
class Image;
}

namespace kb::game {

class LevelInfo;
class finishscript;

class Minimap : public Component {
public:
    Ref<GameObject> Frame;    // the panel that holds the map; shown and hidden as a whole
    Ref<Image> Map;           // the course, inside the frame
    Ref<Image> Car, Bay, Checkpoint;
    Ref<GameObject> ToggleButton;
    float margin = 10; // reference units between the frame's edge and the map
    int pixelsPerCell = 6;

    void start() override;
    void update() override;
    // The toggle button's action.
    void ToggleMap();
    bool shown() const;
    // The level's grid as the map's pixels: rows top (north) first, RGBA.
    static std::vector<uint8_t> paint(const LevelInfo& info, int pixelsPerCell, int& width, int& height);

    static void describe(ClassBuilder<Minimap>& c);

private:
    void layoutMap(const LevelInfo& info);
    void place(const Ref<Image>& dot, Vec3 world) const;
    GameObject* nextCheckpoint() const;

    Ref<LevelInfo> m_info;
    Ref<finishscript> m_controller;
    Ref<GameObject> m_level, m_bay;
};

} // namespace kb::game
