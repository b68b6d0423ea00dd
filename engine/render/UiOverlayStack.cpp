/*
 * Keeps an ordered list of shared overlays without duplicates, and offers presses and keys from
 * the last added to the first until one accepts.
 */
#include "UiOverlayStack.h"

#include "engine/core/Engine.h"

#include <algorithm>

namespace kb {

UiOverlayStack& UiOverlayStack::of(Engine& engine) { return engine.context<UiOverlayStack>(); }

void UiOverlayStack::add(std::shared_ptr<UiOverlay> overlay) {
    // Adding a listed overlay again does not move it to the top.
    if (overlay && std::find(m_overlays.begin(), m_overlays.end(), overlay) == m_overlays.end())
        m_overlays.push_back(std::move(overlay));
}

void UiOverlayStack::remove(const UiOverlay* overlay) {
    std::erase_if(m_overlays, [&](const std::shared_ptr<UiOverlay>& o) { return o.get() == overlay; });
}

bool UiOverlayStack::press(Vec2 px, int w, int h) {
    // A copy: an overlay may add or remove overlays while it handles the press.
    auto list = m_overlays;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if ((*it)->press(px, w, h)) return true;
    return false;
}

bool UiOverlayStack::covers(Vec2 px, int w, int h) const {
    for (auto& o : m_overlays)
        if (o->covers(px, w, h)) return true;
    return false;
}

bool UiOverlayStack::key(const std::string& name) {
    auto list = m_overlays;
    bool modal = false;
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        // Asked before key(), which might close the overlay. A modal overlay does not end the
        // loop: those below it are still offered the key.
        modal = modal || (*it)->modal();
        if ((*it)->key(name)) return true;
    }
    return modal;
}

} // namespace kb
