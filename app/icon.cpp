#include "app/icon.h"

#include <QPixmap>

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

}  // namespace

QIcon programIcon() {
    QIcon icon;
    icon.addPixmap(QPixmap(FROG_32));
    icon.addPixmap(QPixmap(FROG_16));
    return icon;
}

}  // namespace marshdash
