#include "tools/scene/show.h"

#include <cstdio>
#include <memory>

#include "game/engine.h"
#include "cp437/cp437.h"
#include "tools/scene/host_fixed.h"

namespace marshdash::scenetool {

bool showScene(const std::string& sceneBytes, const ShowOptions& options,
               const std::function<void(uint32_t now, const FrameRows&)>& onFrame, std::string& error) {
    SceneFolder folder;
    if (!folder.create(sceneBytes, error)) return false;
    FixedHost host;
    auto g = std::make_unique<GameState>();
    std::snprintf(g->programDir, sizeof g->programDir, "%s", folder.dir().c_str());
    g->stage = 1;
    g->gameMode = PLAYING;
    host.now = options.startClock;
    loadScene(*g, host);
    if (g->sceneLoaded == 0) {
        error = "the game could not load the scene";
        return false;
    }
    for (int i = 0; i < options.frames; ++i) {
        const uint32_t now = options.startClock + static_cast<uint32_t>(i) * options.tickPeriod;
        drawTerrain(*g, now);
        applyLaneEffects(*g, now);
        FrameRows rows;
        for (int r = 0; r < FRAME_ROWS; ++r) {
            std::string line;
            const uint8_t* cells = visibleRow(*g, r);
            for (int c = 0; c < VISIBLE_COLUMNS; ++c) line += cp437ToUtf8(cells[c]);
            rows.push_back(std::move(line));
        }
        onFrame(now, rows);
    }
    return true;
}

}   // namespace marshdash::scenetool
