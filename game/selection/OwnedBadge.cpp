/*
 * Derives one flag from the button's state each frame and switches the face and the badge in
 * opposite directions from it.
 */
#include "OwnedBadge.h"

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"

namespace kb::game {

void OwnedBadge::update() {
    const Button* button = gameObject().get<Button>();
    // Without a Button, or with the component itself disabled, the car counts as not owned and the
    // face stays.
    m_owned = button && button->enabled() && !button->interactable;
    if (auto* face = gameObject().get<Image>()) face->setEnabled(!m_owned);
    for (const Ref<GameObject>& part : Face)
        if (part) part->setActive(!m_owned);
    if (Owned) Owned->setActive(m_owned);
}

void OwnedBadge::describe(ClassBuilder<OwnedBadge>& c) {
    c.field("Owned", &OwnedBadge::Owned).field("Face", &OwnedBadge::Face);
}

} // namespace kb::game
