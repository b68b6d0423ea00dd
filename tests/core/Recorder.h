/*
 * Logs each callback as the label, a dot and the callback's name, so a test can compare a frame's
 * order as plain lines. Its fields and methods are registered by name, which lets scene files fill
 * it, timers and buttons call it, and copies carry its references.
 */
#pragma once
// A component that writes every callback it receives to the log, for checking the frame order.
#include "engine/core/Api.h"

namespace kb::test {

class Recorder : public Component {
public:
    std::string label = "r";
    Ref<GameObject> other;
    Ref<Recorder> peer;
    std::vector<Ref<GameObject>> list;
    int hits = 0;

    void awake() override { kb::log(label + ".awake"); }
    void start() override { kb::log(label + ".start"); }
    void update() override { kb::log(label + ".update"); }
    void onDestroy() override { kb::log(label + ".destroy"); }
    void ping() { ++hits; kb::log(label + ".ping@" + std::to_string(engine().frameCount())); }
    void say(std::string what) { kb::log(label + ".say " + what); }
    // Scene files and timed calls use these names; a member not listed here is unknown to them.
    static void describe(ClassBuilder<Recorder>& c) {
        c.field("label", &Recorder::label).field("other", &Recorder::other).field("peer", &Recorder::peer)
            .field("list", &Recorder::list).field("hits", &Recorder::hits);
        c.method("ping", &Recorder::ping).method("say", &Recorder::say);
    }
};

inline void registerRecorder() { registerClass<Recorder>("Recorder"); }

} // namespace kb::test
