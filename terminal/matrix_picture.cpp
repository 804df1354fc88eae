#include "terminal/matrix_picture.h"

#include <cstdio>

namespace marshdash {

void renderMatrixDatagram(const DisplayFrame& frame, const GlyphBits& glyphs, const MatrixPlacement& placement,
                          std::vector<uint8_t>& out) {
    const int height = matrixHeight(glyphs.height);
    char header[96];
    const int length =
        std::snprintf(header, sizeof header, "P6\n%d %d\n#FT: %d %d %d\n255\n", MATRIX_WIDTH, height,
                      static_cast<int>(placement.x), static_cast<int>(placement.y), static_cast<int>(placement.layer));
    out.assign(header, header + length);
    out.resize(out.size() + static_cast<size_t>(MATRIX_WIDTH) * static_cast<size_t>(height) * 3);
    const uint8_t red = static_cast<uint8_t>(placement.colour >> 16);
    const uint8_t green = static_cast<uint8_t>(placement.colour >> 8);
    const uint8_t blue = static_cast<uint8_t>(placement.colour);
    uint8_t* pixel = out.data() + length;
    for (int y = 0; y < height; ++y) {
        const int row = y / glyphs.height;
        const int glyphRow = y % glyphs.height;
        for (int column = 0; column < VISIBLE_COLUMNS; ++column) {
            const uint8_t byte = frame.cells[row][column];
            for (int x = 0; x < GLYPH_WIDTH; ++x, pixel += 3) {
                const bool on = glyphs.lit(byte, x, glyphRow);
                pixel[0] = on ? red : 0;
                pixel[1] = on ? green : 0;
                pixel[2] = on ? blue : 0;
            }
        }
    }
}

}   // namespace marshdash
