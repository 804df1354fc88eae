// Draws the desktop icons from the window icon's pixel art: one PNG per size
// in the hicolor layout, and a scalable SVG.
// usage: marshdash-icons OUTDIR

#include <QDir>
#include <QFile>
#include <QImage>
#include <cstdio>
#include <cstring>

#include "icon/icon.h"

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::puts(
            "usage: marshdash-icons OUTDIR\nWrites OUTDIR/hicolor/SIZExSIZE/apps/marshdash.png and "
            "OUTDIR/hicolor/scalable/apps/marshdash.svg.");
        return 0;
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::fputs("usage: marshdash-icons OUTDIR\n", stderr);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/hicolor/");
    for (int size : marshdash::ICON_SIZES) {
        const QString dir = out + QStringLiteral("%1x%1/apps").arg(size);
        if (!QDir().mkpath(dir) || !marshdash::iconImage(size).save(dir + QStringLiteral("/marshdash.png"), "PNG")) {
            std::fprintf(stderr, "marshdash-icons: cannot write %s\n", qPrintable(dir));
            return 1;
        }
    }
    const QString scalable = out + QStringLiteral("scalable/apps");
    QFile svg(scalable + QStringLiteral("/marshdash.svg"));
    const std::string text = marshdash::iconSvg();
    if (!QDir().mkpath(scalable) || !svg.open(QIODevice::WriteOnly) ||
        svg.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())) {
        std::fprintf(stderr, "marshdash-icons: cannot write %s\n", qPrintable(svg.fileName()));
        return 1;
    }
    return 0;
}
