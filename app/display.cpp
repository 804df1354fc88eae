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

// Opens a connection to the X server named by DISPLAY; keeps it in `hold`
// when given one, else drops it.
bool xServerAnswers(xcb_connection_t*& hold, bool keep) {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const bool ok = xcb_connection_has_error(connection) == 0;
    if (ok && keep) {
        hold = connection;
    } else {
        xcb_disconnect(connection);
    }
    return ok;
}

}  // namespace

void DisplayHold::release() {
    if (connection != nullptr) xcb_disconnect(connection);
    connection = nullptr;
}

bool displayReachable(DisplayHold* hold) {
    xcb_connection_t* unused = nullptr;
    xcb_connection_t*& kept = hold != nullptr ? hold->connection : unused;
    if (hold != nullptr) hold->release();
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform != nullptr && *platform != '\0') {
        // Only the X11 platform is checked; the others report for themselves.
        if (std::strncmp(platform, "xcb", 3) != 0) return true;
        return isSet("DISPLAY") && xServerAnswers(kept, hold != nullptr);
    }
    if (isSet("DISPLAY")) return xServerAnswers(kept, hold != nullptr);
    return isSet("WAYLAND_DISPLAY");
}

}  // namespace marshdash
