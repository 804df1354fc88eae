#include "tools/scene/scene_lines.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace marshdash::scenetool {
namespace {

// No scene comes near this: the game reads six lines and short settings.
constexpr size_t MAX_FILE_BYTES = 16u << 20;

// The file's characters after the text-mode translation.
std::string translate(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\x1A') break;
        if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
        out.push_back(c);
    }
    return out;
}

}  // namespace

SceneLines splitScene(const std::string& bytes) {
    const std::string text = translate(bytes);
    SceneLines result;
    size_t pos = 0;
    int physical = 1;
    int index = 0;
    while (pos < text.size()) {
        const int limit = index == 0   ? TITLE_LIMIT
                          : index == 1 ? HOME_ROW_LIMIT
                          : index < POSITIONAL_LINES ? LANE_LIMIT
                                                     : SETTING_LIMIT;
        SceneLine line;
        line.physicalLine = physical;
        line.limit = limit;
        const size_t maxChars = static_cast<size_t>(limit - 1);
        while (pos < text.size() && line.text.size() < maxChars) {
            const char c = text[pos++];
            line.text.push_back(c);
            if (c == '\n') {
                line.hasLineEnd = true;
                ++physical;
                break;
            }
        }
        line.cut = !line.hasLineEnd && pos < text.size();
        result.lines.push_back(std::move(line));
        ++index;
    }
    return result;
}

std::string storedText(const SceneLine& line) {
    const size_t zero = line.text.find('\0');
    return zero == std::string::npos ? line.text : line.text.substr(0, zero);
}

bool readFileBytes(const std::string& path, std::string& bytes, std::string& error) {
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

}  // namespace marshdash::scenetool
