// Draws the desktop icons from the window icon's pixel art: one PNG per size
// in the hicolor layout, and a scalable SVG.
// usage: marshdash-icons OUTDIR

#include <QDir>
#include <QFile>
#include <QImage>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/options.h"
#include "icon/icon.h"

int main(int argc, char** argv) {
    namespace cli = marshdash::cli;
    const cli::Program program{"marshdash-icons",
                               {"[OPTION]... OUTDIR"},
                               "Writes OUTDIR/hicolor/SIZExSIZE/apps/marshdash.png and "
                               "OUTDIR/hicolor/scalable/apps/marshdash.svg.",
                               ""};
    std::vector<std::string> operands;
    const cli::Parsed parsed = cli::parse(program, {}, argc, argv, &operands, stdout, stderr);
    if (parsed != cli::Parsed::RUN) return cli::exitStatus(parsed);
    if (operands.size() != 1) return cli::badOperands(program, stderr);
    const QString out = QString::fromLocal8Bit(operands.front().c_str()) + QStringLiteral("/hicolor/");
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
