#include "app/display.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace marshdash {
namespace {

bool isSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

// Opens and drops a connection to the X server named by DISPLAY.
bool xServerAnswers() {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool ok = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return ok;
}

}  // namespace

bool displayReachable() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform != nullptr && *platform != '\0') {
        // Only the X11 platform is checked; the others report for themselves.
        if (std::strncmp(platform, "xcb", 3) != 0) return true;
        return isSet("DISPLAY") && xServerAnswers();
    }
    if (isSet("DISPLAY")) return xServerAnswers();
    return isSet("WAYLAND_DISPLAY");
}

}  // namespace marshdash
