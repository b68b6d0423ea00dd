#pragma once
// An on/off switch. setIsOn() with a new value runs onValueChanged; the scene gives the start state
// and `graphic` (the check mark) is shown exactly while it is on.
#include "engine/core/GameObject.h"

namespace kb {

class Toggle : public Component {
public:
    bool interactable = true;
    MethodCallList onValueChanged;
    Ref<GameObject> graphic;

    bool isOn() const { return m_isOn; }
    void setIsOn(bool on);
    void awake() override;
    static void describe(ClassBuilder<Toggle>& c);

private:
    bool m_isOn = true;
    friend struct ToggleFields;
};

} // namespace kb
