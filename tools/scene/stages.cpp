#include "tools/scene/stages.h"

#include "tools/scene/file_bytes.h"

namespace marshdash::scenetool {

std::vector<std::string> readStages(const std::string& dir) {
    std::vector<std::string> stages;
    for (int n = 1;; ++n) {
        std::string bytes, error;
        if (!readFileBytes(dir + "/scene" + std::to_string(n) + ".txt", bytes, error)) break;
        stages.push_back(bytes);
    }
    return stages;
}

}   // namespace marshdash::scenetool
