#pragma once
// A frame as a pixel-matrix picture: the 20 x 5 visible cells drawn with the
// console font's glyphs, lit pixels in one colour and the rest black, in the
// frame server's datagram form (a binary PPM whose "#FT:" comment carries the
// offset on the panel and the layer).

#include <cstdint>
#include <vector>

#include "cp437/glyphs.h"
#include "game/state.h"
#include "terminal/sign_config.h"

namespace marshdash {

constexpr int MATRIX_WIDTH = VISIBLE_COLUMNS * GLYPH_WIDTH;   // 160 pixels
// The picture's height for a glyph height: 80 pixels for 8 x 16, 45 for 8 x 9.
constexpr int matrixHeight(int glyphHeight) { return FRAME_ROWS * glyphHeight; }

// Replaces `out` with the datagram of the frame's visible cells, drawn with
// `glyphs` (whose height sets the picture's) as `placement` asks.
void renderMatrixDatagram(const DisplayFrame& frame, const GlyphBits& glyphs, const MatrixPlacement& placement,
                          std::vector<uint8_t>& out);

}   // namespace marshdash
