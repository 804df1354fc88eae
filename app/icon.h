#pragma once
// The frog icon of the window and the About box: 32 x 32 and 16 x 16.

#include <QIcon>

namespace marshdash {

// Needs a QGuiApplication.
QIcon programIcon();

}  // namespace marshdash
