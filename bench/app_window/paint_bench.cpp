// What one repaint of the playfield costs.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <array>
#include <cstdlib>
#include <memory>

#include "app/playfield.h"

namespace {

using namespace marshdash;

// A busy frame: every visible cell a different glyph.
std::unique_ptr<GameState> busyGame() {
    auto game = std::make_unique<GameState>();
    *game = GameState{};
    clearDisplay(*game);
    for (int r = 0; r < FRAME_ROWS; ++r) {
        for (int c = 0; c < VISIBLE_COLUMNS; ++c) {
            game->displayFrame.cells[r][c] = static_cast<uint8_t>(0x80 + r * VISIBLE_COLUMNS + c);
        }
    }
    return game;
}

// Painting alone, into an image of the client area.
void BM_PaintIntoImage(benchmark::State& state) {
    auto game = busyGame();
    Playfield field(*game);
    field.resize(CLIENT_WIDTH, CLIENT_HEIGHT);
    QImage target(CLIENT_WIDTH, CLIENT_HEIGHT, QImage::Format_RGB32);
    for (auto _ : state) {
        field.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_PaintIntoImage);

// A synchronous repaint of the shown widget: paint plus the toolkit's
// backing store and flush, as on every tick.
void BM_RepaintShownWidget(benchmark::State& state) {
    auto game = busyGame();
    Playfield field(*game);
    field.resize(CLIENT_WIDTH, CLIENT_HEIGHT);
    field.show();
    QApplication::processEvents();
    for (auto _ : state) {
        field.repaint();
    }
    state.counters["paints"] = field.paintCount();
}
BENCHMARK(BM_RepaintShownWidget);

// The ways the toolkit offers to put 100 glyph cells on the picture, each
// drawn from the game's own glyphs, into an image of the backing store's
// format with the paint's composition mode. Per iteration: one frame.
enum class Layout { WIDE_STRIP, TALL_STRIP, GLYPH_IMAGES, GLYPH_PIXMAPS, CACHED_FRAME_CHANGED, CACHED_FRAME_SAME };

struct GlyphLayouts {
    QImage wide;
    QImage tall;
    std::array<QImage, 256> images;
    std::array<QPixmap, 256> pixmaps;
    explicit GlyphLayouts(const FrameFont& font)
        : wide(256 * FrameFont::CELL_WIDTH, FrameFont::CELL_HEIGHT, QImage::Format_RGB32),
          tall(FrameFont::CELL_WIDTH, 256 * FrameFont::CELL_HEIGHT, QImage::Format_RGB32) {
        QPainter toWide(&wide);
        QPainter toTall(&tall);
        for (int g = 0; g < 256; ++g) {
            const QImage& glyph = font.glyph(static_cast<uint8_t>(g));
            toWide.drawImage(g * FrameFont::CELL_WIDTH, 0, glyph);
            toTall.drawImage(0, g * FrameFont::CELL_HEIGHT, glyph);
            images[static_cast<size_t>(g)] = glyph.copy();
            pixmaps[static_cast<size_t>(g)] = QPixmap::fromImage(glyph);
        }
    }
};

void drawGlyphs(QPainter& painter, const GlyphLayouts& l, Layout layout, const uint8_t* cells) {
    constexpr int W = FrameFont::CELL_WIDTH;
    constexpr int H = FrameFont::CELL_HEIGHT;
    for (int r = 0; r < FRAME_ROWS; ++r) {
        for (int c = 0; c < VISIBLE_COLUMNS; ++c) {
            const int g = cells[r * VISIBLE_COLUMNS + c];
            const QPoint at(FRAME_LEFT + W * c, FRAME_TOP + ROW_PITCH * r);
            switch (layout) {
            case Layout::WIDE_STRIP: painter.drawImage(at, l.wide, QRect(g * W, 0, W, H)); break;
            case Layout::TALL_STRIP: painter.drawImage(at, l.tall, QRect(0, g * H, W, H)); break;
            case Layout::GLYPH_PIXMAPS: painter.drawPixmap(at, l.pixmaps[static_cast<size_t>(g)]); break;
            default: painter.drawImage(at, l.images[static_cast<size_t>(g)]); break;
            }
        }
    }
}

void BM_Glyphs(benchmark::State& state) {
    const auto layout = static_cast<Layout>(state.range(0));
    const FrameFont font(GLYPH_COLOUR);
    const GlyphLayouts layouts(font);
    QImage target(CLIENT_WIDTH, CLIENT_HEIGHT, QImage::Format_RGB32);
    QImage cache(CLIENT_WIDTH, CLIENT_HEIGHT, QImage::Format_RGB32);
    uint8_t cells[FRAME_ROWS * VISIBLE_COLUMNS];
    for (int i = 0; i < FRAME_ROWS * VISIBLE_COLUMNS; ++i) cells[i] = static_cast<uint8_t>(0x80 + i);
    const bool cached = layout == Layout::CACHED_FRAME_CHANGED || layout == Layout::CACHED_FRAME_SAME;
    if (cached) {
        QPainter painter(&cache);
        drawGlyphs(painter, layouts, Layout::GLYPH_IMAGES, cells);
    }
    for (auto _ : state) {
        if (layout == Layout::CACHED_FRAME_CHANGED) {
            QPainter painter(&cache);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            drawGlyphs(painter, layouts, Layout::GLYPH_IMAGES, cells);
        }
        QPainter painter(&target);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        if (cached) {
            painter.drawImage(0, 0, cache);
        } else {
            drawGlyphs(painter, layouts, layout, cells);
        }
        benchmark::DoNotOptimize(target.constBits());
    }
}
BENCHMARK(BM_Glyphs)
    ->ArgName("layout")
    ->Arg(static_cast<int>(Layout::WIDE_STRIP))
    ->Arg(static_cast<int>(Layout::TALL_STRIP))
    ->Arg(static_cast<int>(Layout::GLYPH_IMAGES))
    ->Arg(static_cast<int>(Layout::GLYPH_PIXMAPS))
    ->Arg(static_cast<int>(Layout::CACHED_FRAME_CHANGED))
    ->Arg(static_cast<int>(Layout::CACHED_FRAME_SAME))
    ->Unit(benchmark::kMicrosecond);

}   // namespace
