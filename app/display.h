#pragma once
// Whether the window system can be reached before the toolkit tries: Qt
// aborts the process when its display cannot be opened.

struct xcb_connection_t;

namespace marshdash {

// Keeps the X connection that displayReachable opened until it is released
// or destroyed. Released once the toolkit has its own connection, it spares
// a server with no other client its reset (tens of milliseconds) between the
// two connections.
class DisplayHold {
public:
    DisplayHold() = default;
    ~DisplayHold() { release(); }
    DisplayHold(const DisplayHold&) = delete;
    DisplayHold& operator=(const DisplayHold&) = delete;
    void release();

private:
    friend bool displayReachable(DisplayHold*);
    xcb_connection_t* connection = nullptr;
};

// With `hold`, an X connection made to find out is kept there.
bool displayReachable(DisplayHold* hold = nullptr);

}  // namespace marshdash
