#pragma once
// The console font's code page 437 glyphs as bits, read once from the
// system's PSF files: the one glyph source of the window, the pixel-matrix
// signs and the simulator's web view.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace marshdash {

constexpr int GLYPH_COUNT = 256;
constexpr int GLYPH_WIDTH = 8;   // every console font glyph is 8 pixels wide
constexpr int MAX_GLYPH_HEIGHT = 16;

// The glyph heights the system's console fonts offer, in this order: 8 x 16
// (the window's) and 8 x 9.
constexpr int GLYPH_HEIGHTS[] = {16, 9};
constexpr int DEFAULT_GLYPH_HEIGHT = 16;

// The VGA console font of that height, or nullptr for a height not offered.
const char* consoleFontPath(int height);

struct GlyphBits {
    int height = 0;   // rows per glyph; 0 when no font was read
    // GLYPH_COUNT * height bytes, one per glyph row, bit 7 the leftmost pixel.
    std::vector<uint8_t> rows;

    bool loaded() const { return height > 0; }
    // Whether pixel (x, y) of glyph `byte` is lit; false outside the glyph.
    bool lit(uint8_t byte, int x, int y) const {
        if (x < 0 || x >= GLYPH_WIDTH || y < 0 || y >= height) return false;
        return (rows[static_cast<size_t>(byte) * static_cast<size_t>(height) + static_cast<size_t>(y)] & (0x80 >> x)) !=
               0;
    }
};

// Unpacks a PSF1 font with 256 glyphs of 8 x `height` (height 1..16) into
// `rows`: 256 * height bytes, one per glyph row, bit 7 the leftmost pixel.
// Returns the height, or 0 when the bytes are not such a font.
int parsePsf1(const uint8_t* bytes, size_t size, uint8_t* rows, size_t rowsSize);

// Reads a PSF1 font, gzip-compressed or plain; an empty set when it cannot.
GlyphBits loadPsfFile(const char* path);

// The console font of that height (see GLYPH_HEIGHTS); empty when missing.
GlyphBits loadConsoleGlyphs(int height = DEFAULT_GLYPH_HEIGHT);

}   // namespace marshdash
