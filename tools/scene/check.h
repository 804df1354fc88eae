#pragma once
// Finding what is wrong with a scene file before anyone plays it.

#include <string>
#include <vector>

namespace marshdash::scenetool {

struct Problem {
    int line;   // 1-based line of the file; 0 for the file as a whole
    std::string message;
};

// Every problem of a scene given as the raw bytes of its file, in line order.
std::vector<Problem> checkScene(const std::string& bytes);

}   // namespace marshdash::scenetool
