#pragma once
// Scripted input for --script: one action a line, carried out at the start of its frame through
// the same paths a player's input takes.
//   FRAME click NAME            press the button named NAME (or a/path/of/names): first active match
//   FRAME toggle NAME           flip a toggle
//   FRAME key KEY down|up       a key, as the keyboard would give it ("escape", "up", "space")
//   FRAME drive T S B           throttle, steer, brake until changed ("drive off" hands back to the devices)
// Blank lines and lines starting with '#' are skipped.
#include "engine/core/Engine.h"

#include <optional>
#include <string>
#include <vector>

namespace kb::app {

struct ScriptAction {
    int64_t frame = 0;
    enum class Kind { Click, Toggle, KeyDown, KeyUp, Drive, DriveOff } kind = Kind::Click;
    std::string name;
    float throttle = 0, steer = 0, brake = 0;
    int line = 0;
};

// Parses a whole script; on failure `error` names the line.
std::optional<std::vector<ScriptAction>> parseScript(const std::string& text, std::string& error);

class ScriptPlayer final : public EngineSystem {
public:
    // Plays `actions` into `engine`.
    ScriptPlayer(Engine& engine, std::vector<ScriptAction> actions);
    void platformEvents() override;
    // Lines that could not be carried out (no such object when their frame came).
    int failures() const { return m_failures; }
    bool finished() const { return m_next >= m_actions.size(); }

private:
    Engine& m_engine;
    std::vector<ScriptAction> m_actions;
    size_t m_next = 0;
    int m_failures = 0;
};

} // namespace kb::app
