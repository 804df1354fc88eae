#include "cp437/glyphs.h"

#include <zlib.h>

#include <cstring>

namespace marshdash {

namespace {

constexpr uint8_t PSF1_MAGIC0 = 0x36;
constexpr uint8_t PSF1_MAGIC1 = 0x04;
constexpr size_t PSF1_HEADER_SIZE = 4;

}   // namespace

const char* consoleFontPath(int height) {
    switch (height) {
    case 16: return "/usr/share/consolefonts/default8x16.psf.gz";
    case 9: return "/usr/share/consolefonts/default8x9.psf.gz";
    default: return nullptr;
    }
}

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

GlyphBits loadPsfFile(const char* path) {
    GlyphBits glyphs;
    if (path == nullptr) return glyphs;
    // Header plus 256 glyphs of at most 16 rows; a Unicode table may follow.
    uint8_t file[PSF1_HEADER_SIZE + GLYPH_COUNT * MAX_GLYPH_HEIGHT];
    gzFile in = gzopen(path, "rb");   // reads plain files as they are
    if (in == nullptr) return glyphs;
    const int got = gzread(in, file, sizeof file);
    gzclose(in);
    if (got <= 0) return glyphs;

    std::vector<uint8_t> rows(static_cast<size_t>(GLYPH_COUNT) * MAX_GLYPH_HEIGHT);
    const int height = parsePsf1(file, static_cast<size_t>(got), rows.data(), rows.size());
    if (height == 0) return glyphs;
    rows.resize(static_cast<size_t>(GLYPH_COUNT) * static_cast<size_t>(height));
    glyphs.height = height;
    glyphs.rows = std::move(rows);
    return glyphs;
}

GlyphBits loadConsoleGlyphs(int height) { return loadPsfFile(consoleFontPath(height)); }

}   // namespace marshdash
