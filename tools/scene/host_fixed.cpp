#include "tools/scene/host_fixed.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include "game/scene.h"

namespace marshdash::scenetool {

namespace {

// The scratch folder holds the scene as the first stage.
std::string firstStageFile(const std::string& dir) {
    char name[SCENE_NAME_SIZE];
    sceneFileName(1, name);
    return dir + name;
}

}   // namespace

SceneFolder::~SceneFolder() {
    if (dir_.empty()) return;
    std::remove(firstStageFile(dir_).c_str());
    rmdir(dir_.c_str());
}

bool SceneFolder::create(const std::string& sceneBytes, std::string& error) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/marshdash-scene-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        error = std::string("cannot make a scratch folder: ") + std::strerror(errno);
        return false;
    }
    dir_ = pattern + "/";
    std::FILE* file = std::fopen(firstStageFile(dir_).c_str(), "wb");
    if (file == nullptr) {
        error = std::string("cannot write the scratch scene: ") + std::strerror(errno);
        return false;
    }
    const bool ok = std::fwrite(sceneBytes.data(), 1, sceneBytes.size(), file) == sceneBytes.size();
    if (std::fclose(file) != 0 || !ok) {
        error = "cannot write the scratch scene";
        return false;
    }
    return true;
}

}   // namespace marshdash::scenetool
