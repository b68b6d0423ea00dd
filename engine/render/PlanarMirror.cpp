/*
 * Binds the mirror's offset, reflectivity and resolution settings to field names through the
 * caller's builder.
 */
#include "PlanarMirror.h"

namespace kb {

void PlanarMirror::describe(ClassBuilder<PlanarMirror>& c) {
    c.field("clipPlaneOffset", &PlanarMirror::clipPlaneOffset)
        .field("reflectivity", &PlanarMirror::reflectivity)
        .field("resolutionScale", &PlanarMirror::resolutionScale);
}

} // namespace kb
