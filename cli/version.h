#pragma once
// The build's one version string, as the project declares it in CMake.

namespace marshdash {

extern const char* const VERSION;

}   // namespace marshdash
