#include "PickupEffect.h"

#include "engine/core/Engine.h"
#include "engine/render/MeshRenderer.h"

namespace kb::game {

void PickupEffect::describe(ClassBuilder<PickupEffect>& c) {
    c.field("lifetime", &PickupEffect::lifetime).field("growth", &PickupEffect::growth).field("rise", &PickupEffect::rise);
}

void PickupEffect::start() {
    // The template (a child of the car) is only there to be copied; copies are scene roots.
    if (auto* r = gameObject().get<MeshRenderer>()) r->setEnabled(!isTemplate());
    m_age = 0;
    m_scale = transform().localScale();
    m_origin = transform().position();
}

void PickupEffect::update() {
    if (isTemplate()) return;
    // Real time: the flash finishes even on the pause screen, like a particle burst would.
    m_age += gameObject().engine().unscaledDeltaTime();
    float t = lifetime > 0 ? m_age / lifetime : 1;
    if (t >= 1) {
        gameObject().setActive(false);
        return;
    }
    transform().setLocalScale(m_scale * (1 + (growth - 1) * t));
    transform().setPosition(m_origin + Vec3{0, rise * t, 0});
}

} // namespace kb::game
