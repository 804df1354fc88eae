#pragma once
// Reading a stage's scene file into the scene block.

#include "host.h"
#include "state.h"

namespace marshdash {

// Read limits of the file's lines, the terminating zero included: a longer
// line is cut and its rest is read as the next line.
constexpr int TITLE_LIMIT = 99;
constexpr int HOME_ROW_LIMIT = 119;
constexpr int LANE_LIMIT = 1023;
constexpr int SETTING_LIMIT = 199;

void loadScene(GameState&, Host&);

}  // namespace marshdash
