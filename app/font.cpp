#include "app/font.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QString>

#include "cp437/cp437.h"

namespace marshdash {

namespace {

static_assert(MAX_GLYPH_HEIGHT <= FrameFont::CELL_HEIGHT / 2);

}   // namespace

void FrameFont::drawCells(QPainter& painter, QPoint topLeft, const uint8_t* bytes, int count) const {
    for (int c = 0; c < count; ++c) painter.drawImage(topLeft + QPoint(CELL_WIDTH * c, 0), glyphs_[bytes[c]]);
}

FrameFont::FrameFont(uint32_t colour, const char* psfPath) : colour_(colour) {
    QImage strip(GLYPH_COUNT * CELL_WIDTH, CELL_HEIGHT, QImage::Format_RGB32);
    strip.fill(0xFF000000u);
    consoleFont_ = psfPath != nullptr && loadPsf(psfPath, strip);
    if (!consoleFont_) renderFallback(strip);
    for (int g = 0; g < GLYPH_COUNT; ++g)
        glyphs_[static_cast<size_t>(g)] = strip.copy(g * CELL_WIDTH, 0, CELL_WIDTH, CELL_HEIGHT);
}

bool FrameFont::loadPsf(const char* path, QImage& strip) const {
    const GlyphBits font = loadPsfFile(path);
    if (!font.loaded()) return false;
    const int height = font.height;
    const uint8_t* rows = font.rows.data();

    const QRgb on = 0xFF000000u | colour_;
    for (int g = 0; g < GLYPH_COUNT; ++g) {
        for (int y = 0; y < height; ++y) {
            const uint8_t bits = rows[g * height + y];
            for (int x = 0; x < 8; ++x) {
                if ((bits & (0x80 >> x)) == 0) continue;
                const int px = g * CELL_WIDTH + 2 * x;
                for (int dy = 0; dy < 2; ++dy) {
                    QRgb* line = reinterpret_cast<QRgb*>(strip.scanLine(2 * y + dy));
                    line[px] = on;
                    line[px + 1] = on;
                }
            }
        }
    }
    return true;
}

void FrameFont::renderFallback(QImage& strip) const {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setStyleHint(QFont::Monospace);
    font.setStyleStrategy(QFont::NoAntialias);
    // The largest size whose glyphs fit the cell, so all 20 columns show.
    int pixelSize = CELL_HEIGHT;
    for (; pixelSize > 6; --pixelSize) {
        font.setPixelSize(pixelSize);
        const QFontMetrics metrics(font);
        if (metrics.maxWidth() <= CELL_WIDTH && metrics.height() <= CELL_HEIGHT) break;
    }
    font.setPixelSize(pixelSize);
    const QFontMetrics metrics(font);
    const int baseline = (CELL_HEIGHT - metrics.height()) / 2 + metrics.ascent();

    QPainter painter(&strip);
    painter.setFont(font);
    painter.setPen(QColor::fromRgb(0xFF000000u | colour_));
    painter.setRenderHint(QPainter::TextAntialiasing, false);
    for (int g = 0; g < GLYPH_COUNT; ++g) {
        const QRect cellRect(g * CELL_WIDTH, 0, CELL_WIDTH, CELL_HEIGHT);
        painter.setClipRect(cellRect);
        painter.drawText(cellRect.x(), baseline, QString::fromUtf8(cp437ToUtf8(static_cast<uint8_t>(g))));
    }
}

}   // namespace marshdash
