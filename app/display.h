#pragma once
// Whether the window system can be reached before the toolkit tries: Qt
// aborts the process when its display cannot be opened.

namespace marshdash {

bool displayReachable();

}  // namespace marshdash
