#pragma once
// Reading a stage's scene file into the scene block.

#include "host.h"
#include "scene_file.h"
#include "state.h"

namespace marshdash {

void loadScene(GameState&, Host&);

}   // namespace marshdash
