#pragma once
// The 256 glyph images the frame is painted with, built once.

#include <QImage>
#include <QPoint>
#include <array>
#include <cstdint>

#include "cp437/glyphs.h"

class QPainter;

namespace marshdash {

class FrameFont {
public:
    static constexpr int CELL_WIDTH = 16;   // each font pixel drawn 2 x 2
    static constexpr int CELL_HEIGHT = 32;

    // Reads the console font; when that fails, renders a monospace font
    // through the code page 437 table. Needs a QGuiApplication.
    explicit FrameFont(uint32_t colour, const char* psfPath = consoleFontPath(DEFAULT_GLYPH_HEIGHT));

    // The console font was read (false: the monospace fallback is used).
    bool fromConsoleFont() const { return consoleFont_; }

    // Glyph b's CELL_WIDTH x CELL_HEIGHT image: opaque, the glyph's pixels
    // in the colour, the rest black. One image per glyph: the toolkit draws
    // a whole image faster than a piece of a larger one.
    const QImage& glyph(uint8_t b) const { return glyphs_[b]; }

    // Paints `count` cells of glyph bytes side by side from `topLeft`, one
    // CELL_WIDTH x CELL_HEIGHT cell each.
    void drawCells(QPainter& painter, QPoint topLeft, const uint8_t* bytes, int count) const;

private:
    // Both draw into `strip`, glyph b at x = b * CELL_WIDTH.
    bool loadPsf(const char* path, QImage& strip) const;
    void renderFallback(QImage& strip) const;

    uint32_t colour_;
    bool consoleFont_ = false;
    std::array<QImage, GLYPH_COUNT> glyphs_;
};

}   // namespace marshdash
