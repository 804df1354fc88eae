#include "icon/icon.h"

#include <QColor>
#include <QPixmap>
#include <cstdio>

namespace marshdash {

namespace {

// A frog seen from above, in colours of the 16-colour palette.
// clang-format off
const char* const FROG_32[] = {
    "32 32 7 1",
    ". c None",
    "k c #000000",
    "w c #FFFFFF",
    "g c #00FF00",
    "d c #008000",
    "y c #FFFF00",
    "r c #FF0000",
    "................................",
    "................................",
    "....wwww................wwww....",
    "....wwww................wwww....",
    "..wwwkkkww............wwkkwkww..",
    "..wwkkkkww............wwkkkkww..",
    "..wwkkkkwwddddddddddddwwkkkkww..",
    "..wwkkkkwwggggggggggggwwkkkkww..",
    "....wwwwggggggggggggggggwwww....",
    "....wwwwggggggggggggggggwwww....",
    "....dggggggggggggggggggggggd....",
    "....dggggggggggggggggggggggd....",
    "..ddggggggggrrrrrrrrggggggggdd..",
    "..ddddggggggrrrrrrrrggggggdddd..",
    "dddd..dggggggggggggggggggd..dddd",
    "dddd..dggggggggggggggggggd..dddd",
    "dd....ddggggyyggggyyggggdd....dd",
    "dd....ddggggyyggggyyggggdd....dd",
    "......ddggggggggggggggggdd......",
    "......ddggggggggggggggggdd......",
    "....ddddggggyyggggyyggggdddd....",
    "....ddddggggyyggggyyggggdddd....",
    "..dddd..dggggggggggggggd..dddd..",
    "..dddd..ddggggggggggggdd..dddd..",
    "dddd......ddggggggggdd......dddd",
    "dddd......ddggddddggdd......dddd",
    "dd........dddd....dddd........dd",
    "dd........dddd....dddd........dd",
    "........dddd........dddd........",
    "........dddd........dddd........",
    "......dddd............dddd......",
    "......dddd............dddd......",
};

const char* const FROG_16[] = {
    "16 16 7 1",
    ". c None",
    "k c #000000",
    "w c #FFFFFF",
    "g c #00FF00",
    "d c #008000",
    "y c #FFFF00",
    "r c #FF0000",
    "................",
    "..ww........ww..",
    ".wkkw......wkkw.",
    ".wkkwggggggwkkw.",
    "..wwggggggggww..",
    "..gggggggggggg..",
    ".dggggrrrrggggd.",
    "dd.gggggggggg.dd",
    "d..dggyggyggd..d",
    "...dggggggggd...",
    "..ddggyggyggdd..",
    ".dd.gggggggg.dd.",
    "dd...dggggd...dd",
    "d....dd..dd....d",
    "....dd....dd....",
    "...dd......dd...",
};
// clang-format on

}   // namespace

QImage iconImage(int size) {
    const char* const* art = size % 32 == 0 ? FROG_32 : size % 16 == 0 ? FROG_16 : nullptr;
    if (art == nullptr || size <= 0) return {};
    const QImage source(art);
    return source.convertToFormat(QImage::Format_ARGB32)
        .scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

std::string iconSvg() {
    const QImage art = iconImage(32);
    std::string svg =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\" viewBox=\"0 0 32 32\" "
        "shape-rendering=\"crispEdges\">\n";
    char rect[128];
    for (int y = 0; y < art.height(); ++y) {
        for (int x = 0; x < art.width();) {
            const QRgb colour = art.pixel(x, y);
            int end = x + 1;
            while (end < art.width() && art.pixel(end, y) == colour) ++end;
            if (qAlpha(colour) != 0) {
                std::snprintf(rect, sizeof rect, "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"1\" fill=\"#%06X\"/>\n",
                              x, y, end - x, static_cast<unsigned>(colour & 0xFFFFFFu));
                svg += rect;
            }
            x = end;
        }
    }
    return svg + "</svg>\n";
}

QIcon programIcon() {
    QIcon icon;
    for (int size : WINDOW_ICON_SIZES) icon.addPixmap(QPixmap::fromImage(iconImage(size)));
    return icon;
}

}   // namespace marshdash
