#include "tools/scene/stages.h"

#include "game/scene.h"
#include "tools/scene/file_bytes.h"

namespace marshdash::scenetool {

std::vector<std::string> readStages(const std::string& dir) {
    std::vector<std::string> stages;
    for (int n = 1;; ++n) {
        char name[SCENE_NAME_SIZE];
        sceneFileName(n, name);
        std::string bytes, error;
        if (!readFileBytes(dir + "/" + name, bytes, error)) break;
        stages.push_back(bytes);
    }
    return stages;
}

}   // namespace marshdash::scenetool
