#pragma once
// Reading a scene file whole, for the tool's commands.

#include <string>

namespace marshdash::scenetool {

// Reads a whole regular file; false, with `error` saying why, when it is a
// directory or anything but a regular file, or cannot be opened or read.
bool readFileBytes(const std::string& path, std::string& bytes, std::string& error);

}   // namespace marshdash::scenetool
