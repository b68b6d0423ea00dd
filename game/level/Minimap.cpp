/*
 * Paints the course once in start() and from then on only moves markers over it. start() takes the
 * chosen level from finishscript, fills the texture through paint() and sizes the image in
 * layoutMap(). A level without a grid leaves m_info null, and update(), ToggleMap() and place()
 * all test that before doing anything. While the frame is on, update() sends each marker through
 * place(), which turns a world position into an anchor.
 */
#include "Minimap.h"

#include "finishscript.h"

#include "game/level/maps/LevelInfo.h"
#include "game/state/GameState.h"

#include "engine/core/Assets.h"
#include "engine/physics/BoxCollider.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

#include <algorithm>
#include <cmath>

namespace kb::game {

namespace {
struct Rgba {
    uint8_t r, g, b, a;
};
constexpr Rgba kRoad{196, 204, 214, 255};
constexpr Rgba kWall{52, 58, 72, 255};
constexpr Rgba kOutside{0, 0, 0, 0};
} // namespace

// Draws each cell as a square of ppc by ppc pixels, four bytes a pixel, and returns the size
// through `width` and `height`. A grid of 20 by 30 cells at ppc 6 gives 120 by 180 pixels, or
// 86400 bytes. An empty grid counts as one cell a side, so the texture never has a zero side.
std::vector<uint8_t> Minimap::paint(const LevelInfo& info, int ppc, int& width, int& height) {
    ppc = std::clamp(ppc, 1, 32);
    width = std::max(1, info.cols()) * ppc;
    height = std::max(1, info.rows()) * ppc;
    std::vector<uint8_t> px(static_cast<size_t>(width) * height * 4, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Integer division finds the cell: at ppc 6, pixels 6 to 11 all read column 1.
            // Characters other than '.' and '#' come out transparent.
            const char c = info.cell(x / ppc, y / ppc);
            const Rgba k = c == '.' ? kRoad : c == '#' ? kWall : kOutside;
            uint8_t* p = &px[(static_cast<size_t>(y) * width + x) * 4];
            p[0] = k.r, p[1] = k.g, p[2] = k.b, p[3] = k.a;
        }
    return px;
}

void Minimap::start() {
    finishscript* level = gameObject().engine().findObjectOfType<finishscript>();
    m_controller = level;
    LevelInfo* info = level && level->LevelObj ? level->LevelObj->get<LevelInfo>() : nullptr;
    if (!info || info->cells.empty()) {
        if (Frame) Frame->setActive(false);
        if (ToggleButton) ToggleButton->setActive(false);
        return;
    }
    m_info = info;
    m_level = level->LevelObj;
    // The tag search is not limited to this level, so only a direct child of the chosen level is
    // taken; if several match, the last one wins.
    for (GameObject* g : gameObject().engine().findAllWithTag("Finish_Point"))
        if (g->parent() == m_level.get()) m_bay = g;
    if (Map) {
        // One texture for the map, painted again at each level's start.
        Assets& assets = gameObject().engine().assets();
        Texture* tex = assets.texture("minimap");
        tex->rgba = paint(*info, pixelsPerCell, tex->width, tex->height);
        ++tex->version;
        Sprite* sprite = assets.sprite("minimap");
        sprite->texture = tex;
        Map->sprite = sprite;
        layoutMap(*info);
    }
    if (Frame) Frame->setActive(gameObject().engine().prefs().getInt(state::kMapHidden) != 1);
    // Places the markers at once, so a visible map does not start with them where the scene had
    // them.
    update();
}

// Fits the grid's longer side to the frame's shorter one. A 200 by 160 frame with margin 10 leaves
// 140 units, so 20 by 30 cells get k = 4.67 and a map of about 93 by 140. The floor of 10 keeps
// the size positive when the margins use up the frame.
void Minimap::layoutMap(const LevelInfo& info) {
    auto* frame = Frame ? Frame->get<RectTransform>() : nullptr;
    auto* map = Map ? Map->gameObject().get<RectTransform>() : nullptr;
    if (!frame || !map) return;
    const float room = std::max(10.0f, std::min(frame->size.x, frame->size.y) - 2 * margin);
    const float cols = static_cast<float>(std::max(1, info.cols())), rows = static_cast<float>(std::max(1, info.rows()));
    const float k = room / std::max(cols, rows);
    map->anchorMin = map->anchorMax = {0.5f, 0.5f};
    map->size = {cols * k, rows * k};
}

bool Minimap::shown() const { return Frame && Frame->activeSelf(); }

void Minimap::ToggleMap() {
    if (!Frame || !m_info) return;
    const bool show = !Frame->activeSelf();
    Frame->setActive(show);
    gameObject().engine().prefs().setInt(state::kMapHidden, show ? 0 : 1);
}

// Objects off the grid are held at the map's edge. Both anchors get the same point, so the marker
// moves without being stretched.
void Minimap::place(const Ref<Image>& dot, Vec3 world) const {
    if (!dot || !m_info) return;
    Vec2 p = m_info->mapPoint(world);
    p = {std::clamp(p.x, 0.0f, 1.0f), std::clamp(p.y, 0.0f, 1.0f)};
    if (auto* r = dot->gameObject().get<RectTransform>()) r->anchorMin = r->anchorMax = p;
}

GameObject* Minimap::nextCheckpoint() const {
    const finishscript* level = m_controller.get();
    if (!level) return nullptr;
    // The checkpoints in order; a passed one is gone, the one a restart stands on is switched off.
    for (const Ref<GameObject>& cp : level->CheckPointAllinone) {
        GameObject* g = cp.get();
        // A checkpoint just picked up may still be in the list, so one waiting to be destroyed is
        // passed over too.
        if (!g || !g->activeInHierarchy() || g->destroyPending()) continue;
        const BoxCollider* box = g->getInChildren<BoxCollider>();
        // A checkpoint without a box collider still counts as ahead.
        if (box && !box->enabled()) continue;
        return g;
    }
    return nullptr;
}

void Minimap::update() {
    if (!m_info || !shown()) return;
    const finishscript* level = m_controller.get();
    if (!level) return;
    if (GameObject* car = level->PlayerCar.get(); car && Car) {
        place(Car, car->transform().position());
        const Vec3 f = car->transform().forward();
        // The arrow points up the map (north) unturned; the heading and the image both turn
        // clockwise from there.
        Car->rotation = std::atan2(f.x, f.z) * 180.0f / 3.14159265f;
    }
    if (Bay) {
        GameObject* bay = m_bay.get();
        Bay->gameObject().setActive(bay != nullptr);
        if (bay) place(Bay, bay->transform().position());
    }
    if (Checkpoint) {
        GameObject* next = nextCheckpoint();
        Checkpoint->gameObject().setActive(next != nullptr);
        if (next) place(Checkpoint, next->transform().position());
    }
}

void Minimap::describe(ClassBuilder<Minimap>& c) {
    c.field("Frame", &Minimap::Frame)
        .field("Map", &Minimap::Map)
        .field("Car", &Minimap::Car)
        .field("Bay", &Minimap::Bay)
        .field("Checkpoint", &Minimap::Checkpoint)
        .field("ToggleButton", &Minimap::ToggleButton)
        .field("margin", &Minimap::margin)
        .field("pixelsPerCell", &Minimap::pixelsPerCell);
    c.method("ToggleMap", &Minimap::ToggleMap);
}

} // namespace kb::game
