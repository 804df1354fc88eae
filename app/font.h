#pragma once
// The 256 glyph images the frame is painted with, built once.

#include <QImage>
#include <QPoint>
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

    // All glyphs side by side, glyph b at x = b * CELL_WIDTH: opaque, the
    // glyph's pixels in the colour, the rest black.
    const QImage& atlas() const { return glyphs_; }

    // Paints `count` cells of glyph bytes side by side from `topLeft`, one
    // CELL_WIDTH x CELL_HEIGHT cell each.
    void drawCells(QPainter& painter, QPoint topLeft, const uint8_t* bytes, int count) const;

private:
    bool loadPsf(const char* path);
    void renderFallback();

    uint32_t colour_;
    bool consoleFont_ = false;
    QImage glyphs_;
};

}   // namespace marshdash
