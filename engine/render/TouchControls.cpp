#include "TouchControls.h"

namespace kb {

namespace {
std::function<int()>& layoutSource() {
    static std::function<int()> f;
    return f;
}
std::function<void(const TouchControlsOutput&)>& outputSink() {
    static std::function<void(const TouchControlsOutput&)> f;
    return f;
}
} // namespace

TouchLayout TouchControls::currentLayout() const {
    int l = layout;
    if (l < 0 && layoutSource()) l = layoutSource()();
    if (l < 0 || l > 3) l = 0;
    return static_cast<TouchLayout>(l);
}

void TouchControls::describe(ClassBuilder<TouchControls>& c) {
    c.field("layout", &TouchControls::layout).field("opacity", &TouchControls::opacity);
}

void TouchControls::setLayoutSource(std::function<int()> source) { layoutSource() = std::move(source); }
void TouchControls::setOutputSink(std::function<void(const TouchControlsOutput&)> sink) { outputSink() = std::move(sink); }
void TouchControls::publish(const TouchControlsOutput& out) {
    if (outputSink()) outputSink()(out);
}

} // namespace kb
