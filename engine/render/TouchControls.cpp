/*
 * Resolves which control layout applies, and carries the widgets' state to the app through two
 * callbacks held in the engine's context, so one engine's links do not affect another's.
 */
#include "TouchControls.h"

#include "engine/core/Engine.h"

namespace kb {

namespace {
// What an engine's controls are connected to (by the app, through the vehicle bridge).
struct TouchControlsLinks {
    std::function<int()> layoutSource;
    std::function<void(const TouchControlsOutput&)> outputSink;
};
} // namespace

TouchLayout TouchControls::currentLayout() const {
    int l = layout;
    if (l < 0) {
        const auto* links = gameObject().engine().findContext<TouchControlsLinks>();
        if (links && links->layoutSource) l = links->layoutSource();
    }
    // Without a source l is still -1, and a source may return any int. Both cases fall back to
    // Buttons (7 becomes 0), so the cast below yields a declared layout.
    if (l < 0 || l > 3) l = 0;
    return static_cast<TouchLayout>(l);
}

void TouchControls::describe(ClassBuilder<TouchControls>& c) {
    c.field("layout", &TouchControls::layout).field("opacity", &TouchControls::opacity);
}

void TouchControls::setLayoutSource(Engine& engine, std::function<int()> source) {
    engine.context<TouchControlsLinks>().layoutSource = std::move(source);
}
void TouchControls::setOutputSink(Engine& engine, std::function<void(const TouchControlsOutput&)> sink) {
    engine.context<TouchControlsLinks>().outputSink = std::move(sink);
}
void TouchControls::publish(Engine& engine, const TouchControlsOutput& out) {
    // Until a sink is connected the output is simply dropped.
    if (const auto* links = engine.findContext<TouchControlsLinks>(); links && links->outputSink) links->outputSink(out);
}

} // namespace kb
