// The scene tool's checker over a scene file of any bytes: it must answer
// without crashing, with its problems in line order.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/scene/check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::vector<marshdash::scenetool::Problem> problems = marshdash::scenetool::checkScene(bytes);
    int line = 0;
    for (const auto& problem : problems) {
        if (problem.line < line || problem.message.empty()) std::abort();
        line = problem.line;
    }
    return 0;
}
