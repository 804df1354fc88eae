#pragma once
// The stages of a folder, as the game finds them.

#include <string>
#include <vector>

namespace marshdash::scenetool {

// The bytes of scene1.txt, scene2.txt, ... in `dir`, up to the first missing number.
std::vector<std::string> readStages(const std::string& dir);

}   // namespace marshdash::scenetool
