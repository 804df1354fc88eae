#pragma once
// The frog icon of the window, the About box and the desktop: pixel art
// drawn at 16 and 32 pixels, shown at whole multiples of those so every
// size stays sharp.

#include <QIcon>
#include <QImage>
#include <string>

namespace marshdash {

// The sizes the icon is made in, in pixels.
constexpr int ICON_SIZES[] = {16, 32, 48, 64, 128, 256};

// The art at `size` pixels: the 16 px art for 16 and 48, the 32 px art for
// the other multiples of 32, each art pixel a square block. Null for a size
// neither art divides.
QImage iconImage(int size);

// The 32 px art as a scalable SVG image, one rectangle per run of pixels.
std::string iconSvg();

// Every size of iconImage. Needs a QGuiApplication.
QIcon programIcon();

}   // namespace marshdash
