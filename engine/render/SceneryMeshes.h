#pragma once
// The meshes of a lot's surroundings and furniture, made in code beside MeshLibrary's (which lists
// them all): grounds, walls, kerbs, lamps, trees, containers, the far ground and the skyline rings.
#include "MeshBuilder.h"

#include <functional>

namespace kb {

// Hands every scenery mesh to `put` under its name.
void buildSceneryMeshes(const std::function<void(const char* name, MeshData mesh)>& put);

} // namespace kb
