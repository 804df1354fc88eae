#include "tools/scene/file_bytes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace marshdash::scenetool {
namespace {

// No scene comes near this: the game reads six lines and short settings.
constexpr size_t MAX_FILE_BYTES = 16u << 20;

}   // namespace

bool readFileBytes(const std::string& path, std::string& bytes, std::string& error) {
    // A pipe or device could block or never end; the game loads none of them either.
    struct stat status;
    if (stat(path.c_str(), &status) != 0) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    if (S_ISDIR(status.st_mode)) {
        error = "is a directory";
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        error = "is not a regular file";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = std::string("cannot open: ") + std::strerror(errno);
        return false;
    }
    bytes.clear();
    char buffer[4096];
    size_t n;
    bool tooLarge = false;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        bytes.append(buffer, n);
        if (bytes.size() > MAX_FILE_BYTES) {
            tooLarge = true;
            break;
        }
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed || tooLarge) {
        error = failed ? "cannot read the file" : "the file is far too large for a scene";
        return false;
    }
    return true;
}

}   // namespace marshdash::scenetool
