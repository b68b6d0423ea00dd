/*
 * Reads a script into a list of actions ordered by frame, then plays them into the engine as its
 * frame count reaches them. Parsing is all or nothing: the first bad line gives an error and no
 * actions. Playing is lenient: a click or toggle that cannot be done is logged with its script
 * line and counted, and the script goes on. Clicks go through EventSystem, while keys and driving
 * change the engine's input state.
 */
#include "ScriptPlayer.h"

#include "engine/core/Log.h"
#include "engine/platform/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Toggle.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace kb::app {

namespace {
// stof throws on text that is no number, including the empty string left by a missing field, and
// on a value out of range; all become false. Comparing `used` with the size refuses trailing text
// such as "0.5x".
bool toFloat(const std::string& s, float& out) {
    try {
        size_t used = 0;
        out = std::stof(s, &used);
        return used == s.size();
    } catch (...) {
        return false;
    }
}
} // namespace

std::optional<std::vector<ScriptAction>> parseScript(const std::string& text, std::string& error) {
    std::vector<ScriptAction> out;
    std::istringstream in(text);
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        ++n;
        // getline cuts at the newline only, so a script with Windows line ends would otherwise
        // keep a carriage return on its last word.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#') continue;
        std::istringstream ls(line);
        std::string frameText, verb;
        ls >> frameText >> verb;
        ScriptAction a;
        a.line = n;
        auto [p, ec] = std::from_chars(frameText.data(), frameText.data() + frameText.size(), a.frame);
        // Returns nullopt itself, so a caller can set the error and leave parseScript in one
        // statement.
        auto bad = [&](const std::string& why) {
            error = "script line " + std::to_string(n) + ": " + why + ": " + line;
            return std::nullopt;
        };
        if (ec != std::errc() || p != frameText.data() + frameText.size() || a.frame < 1)
            return bad("expected a frame number of at least 1 first");
        // Takes the remainder as one piece, because object names may hold spaces: "12 click  Play
        // Button " gives the name "Play Button" once both ends are trimmed.
        std::string rest;
        std::getline(ls, rest);
        size_t s = rest.find_first_not_of(" \t");
        rest = s == std::string::npos ? "" : rest.substr(s);
        while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.pop_back();
        if (verb == "click" || verb == "toggle") {
            if (rest.empty()) return bad("expected an object name");
            a.kind = verb == "click" ? ScriptAction::Kind::Click : ScriptAction::Kind::Toggle;
            a.name = rest;
        } else if (verb == "key") {
            std::istringstream ks(rest);
            std::string key, dir, extra;
            // `extra` catches a fourth word, so a line with too much on it is refused rather than
            // partly used.
            ks >> key >> dir >> extra;
            if (key.empty() || (dir != "down" && dir != "up") || !extra.empty()) return bad("expected key KEY down|up");
            // Lowercased so that "Escape" and "escape" in a script name the same key; down and up
            // must store the same name for the release to match the press.
            std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
            a.kind = dir == "down" ? ScriptAction::Kind::KeyDown : ScriptAction::Kind::KeyUp;
            a.name = key;
        } else if (verb == "drive") {
            if (rest == "off") {
                a.kind = ScriptAction::Kind::DriveOff;
            } else {
                std::istringstream ds(rest);
                std::string t, st, b, extra;
                ds >> t >> st >> b >> extra;
                a.kind = ScriptAction::Kind::Drive;
                if (!toFloat(t, a.throttle) || !toFloat(st, a.steer) || !toFloat(b, a.brake) || !extra.empty())
                    return bad("expected drive THROTTLE STEER BRAKE");
                if (a.throttle < -1 || a.throttle > 1 || a.steer < -1 || a.steer > 1 || a.brake < 0 || a.brake > 1)
                    return bad("throttle and steer go from -1 to 1, brake from 0 to 1");
            }
        } else {
            return bad("unknown action '" + verb + "'");
        }
        out.push_back(std::move(a));
    }
    // Lines may be written in any order, but platformEvents stops at the first action that is
    // still in the future, so the list must be sorted. The stable sort keeps actions of one frame
    // in the order of the script, for example a key's down before its up.
    std::stable_sort(out.begin(), out.end(), [](const ScriptAction& x, const ScriptAction& y) { return x.frame < y.frame; });
    return out;
}

ScriptPlayer::ScriptPlayer(Engine& engine, std::vector<ScriptAction> actions)
    : m_engine(engine), m_actions(std::move(actions)) {}

void ScriptPlayer::platformEvents() {
    Engine* e = &m_engine;
    const int64_t frame = e->frameCount();
    // Plays everything due, not just actions for exactly this frame, so one whose frame has
    // already passed is carried out late rather than blocking those behind it.
    while (m_next < m_actions.size() && m_actions[m_next].frame <= frame) {
        // Moves on before the action is tried, so a failed one is not repeated on the next frame.
        const ScriptAction& a = m_actions[m_next++];
        auto fail = [&](const std::string& why) {
            ++m_failures;
            logError("script line " + std::to_string(a.line) + " (frame " + std::to_string(a.frame) + "): " + why);
        };
        switch (a.kind) {
        case ScriptAction::Kind::Click:
        case ScriptAction::Kind::Toggle: {
            GameObject* obj = e->find(a.name);
            if (!obj) {
                fail("no active object named '" + a.name + "'");
                break;
            }
            // The kind is checked before the click, so a script line that names the wrong sort of
            // object fails with a clear reason instead of pressing it.
            bool isToggle = obj->get<Toggle>() != nullptr;
            if (a.kind == ScriptAction::Kind::Toggle && !isToggle) {
                fail("'" + a.name + "' is not a toggle");
                break;
            }
            if (a.kind == ScriptAction::Kind::Click && !obj->get<Button>()) {
                fail("'" + a.name + "' is not a button");
                break;
            }
            // Both kinds end in the same click; a refusal is put down to the scene change when one
            // is pending and the object does not persist through it.
            if (!EventSystem::click(*obj))
                fail("'" + a.name + "' cannot be pressed now (" +
                     (e->sceneChangePending() && !obj->persistent() ? "its scene is being left" : "not interactable") + ")");
            break;
        }
        case ScriptAction::Kind::KeyDown:
            // The name stays in keysDown until a "key KEY up" line erases it, so the key counts as
            // held over the frames between; pressKey delivers the press itself once.
            input(*e).keysDown.insert(a.name);
            EventSystem::pressKey(*e, a.name);
            break;
        case ScriptAction::Kind::KeyUp: input(*e).keysDown.erase(a.name); break;
        // Stays in force on later frames until another drive line replaces it or "drive off"
        // resets it.
        case ScriptAction::Kind::Drive: input(*e).driveOverride = DriveCommand{a.throttle, a.steer, a.brake}; break;
        case ScriptAction::Kind::DriveOff: input(*e).driveOverride.reset(); break;
        }
    }
}

} // namespace kb::app
