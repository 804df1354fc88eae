#include "app/font.h"

#include <zlib.h>

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QString>
#include <cstring>

#include "cp437/cp437.h"

namespace marshdash {

namespace {

constexpr int GLYPH_COUNT = 256;
constexpr int MAX_GLYPH_HEIGHT = FrameFont::CELL_HEIGHT / 2;
constexpr uint8_t PSF1_MAGIC0 = 0x36;
constexpr uint8_t PSF1_MAGIC1 = 0x04;
constexpr size_t PSF1_HEADER_SIZE = 4;

}   // namespace

int parsePsf1(const uint8_t* bytes, size_t size, uint8_t* rows, size_t rowsSize) {
    if (size < PSF1_HEADER_SIZE || bytes[0] != PSF1_MAGIC0 || bytes[1] != PSF1_MAGIC1) return 0;
    // A 512-glyph font (mode bit 0) holds the same first 256 glyphs.
    const int height = bytes[3];
    if (height < 1 || height > MAX_GLYPH_HEIGHT) return 0;
    const size_t needed = static_cast<size_t>(GLYPH_COUNT) * static_cast<size_t>(height);
    if (size - PSF1_HEADER_SIZE < needed || rowsSize < needed) return 0;
    std::memcpy(rows, bytes + PSF1_HEADER_SIZE, needed);
    return height;
}

void FrameFont::drawCells(QPainter& painter, QPoint topLeft, const uint8_t* bytes, int count) const {
    for (int c = 0; c < count; ++c) {
        painter.drawImage(topLeft + QPoint(CELL_WIDTH * c, 0), glyphs_,
                          QRect(bytes[c] * CELL_WIDTH, 0, CELL_WIDTH, CELL_HEIGHT));
    }
}

FrameFont::FrameFont(uint32_t colour, const char* psfPath)
    : colour_(colour), glyphs_(GLYPH_COUNT * CELL_WIDTH, CELL_HEIGHT, QImage::Format_RGB32) {
    glyphs_.fill(0xFF000000u);
    consoleFont_ = psfPath != nullptr && loadPsf(psfPath);
    if (!consoleFont_) renderFallback();
}

bool FrameFont::loadPsf(const char* path) {
    // Header plus 256 glyphs of at most 16 rows; a Unicode table may follow.
    uint8_t file[PSF1_HEADER_SIZE + GLYPH_COUNT * MAX_GLYPH_HEIGHT];
    gzFile in = gzopen(path, "rb");
    if (in == nullptr) return false;
    const int got = gzread(in, file, sizeof file);
    gzclose(in);
    if (got <= 0) return false;

    uint8_t rows[GLYPH_COUNT * MAX_GLYPH_HEIGHT];
    const int height = parsePsf1(file, static_cast<size_t>(got), rows, sizeof rows);
    if (height == 0) return false;

    const QRgb on = 0xFF000000u | colour_;
    for (int g = 0; g < GLYPH_COUNT; ++g) {
        for (int y = 0; y < height; ++y) {
            const uint8_t bits = rows[g * height + y];
            for (int x = 0; x < 8; ++x) {
                if ((bits & (0x80 >> x)) == 0) continue;
                const int px = g * CELL_WIDTH + 2 * x;
                for (int dy = 0; dy < 2; ++dy) {
                    QRgb* line = reinterpret_cast<QRgb*>(glyphs_.scanLine(2 * y + dy));
                    line[px] = on;
                    line[px + 1] = on;
                }
            }
        }
    }
    return true;
}

void FrameFont::renderFallback() {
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

    QPainter painter(&glyphs_);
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
