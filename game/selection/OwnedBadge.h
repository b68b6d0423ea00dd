#pragma once
// Sits on the garage's unlock button: while the button is disabled (the car shown is already the
// player's) the button's own face goes and `Owned`, an "OWNED" badge in its place, shows; when the
// garage enables the button again (a car still for sale), the face comes back. The garage decides
// every frame; this only follows, later in the same frame (the garage's controller comes first in
// the scene), so the two never disagree on screen.
#include "engine/core/Api.h"

#include <vector>

namespace kb::game {

class OwnedBadge : public Component {
public:
    Ref<GameObject> Owned;
    std::vector<Ref<GameObject>> Face; // the button's icon and label

    void update() override;
    bool showingOwned() const { return m_owned; }
    static void describe(ClassBuilder<OwnedBadge>& c);

private:
    bool m_owned = false;
};

} // namespace kb::game
