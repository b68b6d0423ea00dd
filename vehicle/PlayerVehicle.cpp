#include "PlayerVehicle.h"

#include "engine/core/Engine.h"
#include "engine/physics/Rigidbody.h"

#include <algorithm>
#include <vector>

namespace kb::vehicle {

namespace {
// In start order. Main thread only, like every component.
std::vector<PlayerVehicle*>& startOrder() {
    static std::vector<PlayerVehicle*> list;
    return list;
}
} // namespace

void PlayerVehicle::describe(ClassBuilder<PlayerVehicle>&) {}

void PlayerVehicle::start() {
    auto& list = startOrder();
    std::erase(list, this);
    list.push_back(this);
}

PlayerVehicle::~PlayerVehicle() { std::erase(startOrder(), this); }

PlayerVehicle* PlayerVehicle::active() {
    const Engine* current = Engine::current();
    auto& list = startOrder();
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        const GameObject& g = (*it)->gameObject();
        if (current && &g.engine() != current) continue;
        if (!g.destroyPending() && g.activeInHierarchy()) return *it;
    }
    return nullptr;
}

Rigidbody* PlayerVehicle::body() const { return gameObject().get<Rigidbody>(); }

} // namespace kb::vehicle
