#pragma once
// The 256 glyph images the frame is painted with, built once.

#include <QImage>
#include <QPoint>
#include <cstdint>

class QPainter;

namespace marshdash {

// The VGA 8 x 16 console font of the system, in code page 437 order.
constexpr const char* CONSOLE_FONT_PATH = "/usr/share/consolefonts/default8x16.psf.gz";

class FrameFont {
public:
    static constexpr int CELL_WIDTH = 16;   // each font pixel drawn 2 x 2
    static constexpr int CELL_HEIGHT = 32;

    // Reads the console font; when that fails, renders a monospace font
    // through the code page 437 table. Needs a QGuiApplication.
    explicit FrameFont(uint32_t colour, const char* psfPath = CONSOLE_FONT_PATH);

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

// Unpacks a PSF1 font with 256 glyphs of 8 x `height` (height 1..16) into
// `rows`: 256 * height bytes, one per glyph row, bit 7 the leftmost pixel.
// Returns the height, or 0 when the bytes are not such a font.
int parsePsf1(const uint8_t* bytes, size_t size, uint8_t* rows, size_t rowsSize);

}   // namespace marshdash
