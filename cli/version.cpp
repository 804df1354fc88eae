#include "cli/version.h"

namespace marshdash {

const char* const VERSION = MARSHDASH_VERSION;

}   // namespace marshdash
