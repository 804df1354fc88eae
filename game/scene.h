#pragma once
// Reading a stage's scene file into the scene block.

#include "host.h"
#include "scene_file.h"
#include "state.h"

namespace marshdash {

constexpr int SCENE_NAME_SIZE = 32;

// The file a stage is played from, "scene<stage>.txt", in the program's folder.
void sceneFileName(int32_t stage, char (&name)[SCENE_NAME_SIZE]);

void loadScene(GameState&, Host&);

}   // namespace marshdash
