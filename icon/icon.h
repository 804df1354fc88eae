#pragma once
// The frog icon of the window, the About box and the desktop: pixel art
// drawn at 16 and 32 pixels, shown at whole multiples of those so every
// size stays sharp.

#include <QIcon>
#include <QImage>
#include <string>

namespace marshdash {

// The sizes the icon is made in, in pixels; the install rules read this line.
constexpr int ICON_SIZES[] = {16, 32, 48, 64, 128, 256};

// The sizes the window carries: what title bars and task bars draw. Every
// size goes to the window system when the window is shown, and the two
// largest alone would hold up the first paint by some 5 ms; desktops show
// the larger ones from the installed theme icons, found through the desktop
// entry.
constexpr int WINDOW_ICON_SIZES[] = {16, 32, 48, 64};

// The art at `size` pixels: the 16 px art for 16 and 48, the 32 px art for
// the other multiples of 32, each art pixel a square block. Null for a size
// neither art divides.
QImage iconImage(int size);

// The 32 px art as a scalable SVG image, one rectangle per run of pixels.
std::string iconSvg();

// The window's icon, in WINDOW_ICON_SIZES. Needs a QGuiApplication.
QIcon programIcon();

}   // namespace marshdash
