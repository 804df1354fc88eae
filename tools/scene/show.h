#pragma once
// Playing a scene's lanes without a frog, as terminal text.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/flow.h"

namespace marshdash::scenetool {

struct ShowOptions {
    int frames = 40;
    uint32_t tickPeriod = DEFAULT_TICK_PERIOD;
    uint32_t startClock = 60'000;
};

// The five rows of a frame, each as the UTF-8 text of its 20 glyphs.
using FrameRows = std::vector<std::string>;

// Loads the scene through the game and hands each frame to `onFrame` with
// its clock. False, with `error` set, when the scene cannot be loaded.
bool showScene(const std::string& sceneBytes, const ShowOptions& options,
               const std::function<void(uint32_t now, const FrameRows&)>& onFrame, std::string& error);

}   // namespace marshdash::scenetool
