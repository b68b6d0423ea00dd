#include "PlayerVehicle.h"

#include "engine/core/Engine.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <vector>

namespace kb::vehicle {

namespace {
// An engine's player vehicles in start order. Main thread only, like every component.
struct StartOrder {
    std::vector<PlayerVehicle*> list;
};
} // namespace

void PlayerVehicle::describe(ClassBuilder<PlayerVehicle>&) {}

void PlayerVehicle::start() {
    m_startedIn = &gameObject().engine();
    auto& list = m_startedIn->context<StartOrder>().list;
    std::erase(list, this);
    list.push_back(this);
}

PlayerVehicle::~PlayerVehicle() {
    // The engine frees its objects before its state, so the list is still there.
    if (m_startedIn) std::erase(m_startedIn->context<StartOrder>().list, this);
}

PlayerVehicle* PlayerVehicle::active(Engine& engine) {
    const auto* order = engine.findContext<StartOrder>();
    if (!order) return nullptr;
    for (auto it = order->list.rbegin(); it != order->list.rend(); ++it) {
        const GameObject& g = (*it)->gameObject();
        if (!g.destroyPending() && g.activeInHierarchy()) return *it;
    }
    return nullptr;
}

PlayerVehicle* PlayerVehicle::active() {
    Engine* current = Engine::current();
    return current ? active(*current) : nullptr;
}

Rigidbody* PlayerVehicle::body() const { return gameObject().get<Rigidbody>(); }

} // namespace kb::vehicle
