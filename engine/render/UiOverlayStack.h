#pragma once
// The overlays drawn over every canvas of an engine, bottom first. One per engine, main thread
// only: the renderer draws them and the platform offers them each press first (top first).
#include "UiPainter.h"

#include <memory>
#include <vector>

namespace kb {

class Engine;

class UiOverlayStack {
public:
    static UiOverlayStack& of(Engine& engine);
    void add(std::shared_ptr<UiOverlay> overlay);
    void remove(const UiOverlay* overlay);
    void clear() { m_overlays.clear(); }
    const std::vector<std::shared_ptr<UiOverlay>>& overlays() const { return m_overlays; }
    // Offers a press to the overlays, top first; true when one took it.
    bool press(Vec2 px, int w, int h);
    bool covers(Vec2 px, int w, int h) const;
    // Offers a key to the overlays, top first; true when one used it or a modal one is up (the
    // game must not see it then).
    bool key(const std::string& name);

private:
    std::vector<std::shared_ptr<UiOverlay>> m_overlays;
};

} // namespace kb
