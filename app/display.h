#pragma once
// Whether the window system can be reached before the toolkit tries: Qt
// aborts the process when its display cannot be opened. X11 and Wayland are
// both looked at.

#include <xcb/xcb.h>

namespace marshdash {

class DisplayCheck {
public:
    // Checks the displays named by the environment. When only one of X11
    // and Wayland answers and QT_QPA_PLATFORM is unset, sets it to that one,
    // so the toolkit never tries the other. The X connection stays open
    // until release(): an X server that resets when its last client leaves
    // must not reset before the toolkit has connected.
    DisplayCheck();
    ~DisplayCheck();
    DisplayCheck(const DisplayCheck&) = delete;
    DisplayCheck& operator=(const DisplayCheck&) = delete;

    bool reachable() const { return ok_; }
    // Drops the connection; call once the toolkit holds its own.
    void release();

private:
    xcb_connection_t* x_ = nullptr;
    bool ok_ = false;
};

// A Wayland compositor accepts a connection on WAYLAND_DISPLAY and the
// toolkit's Wayland platform plugin is installed.
bool waylandReachable();

}   // namespace marshdash
