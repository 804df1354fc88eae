// What one repaint of the playfield costs.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <cstdlib>
#include <memory>

#include "app/playfield.h"
#include "game/host.h"

namespace {

using namespace marshdash;

struct StillHost : Host {
    uint32_t tickCount() override { return 0; }
    void playSound(const char*) override {}
    uint32_t calendarSeconds() override { return 0; }
    uint32_t lastMessageCursorPos() override { return 0; }
    LocalTime localTime() override { return {1, 0, 0}; }
};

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
    StillHost host;
    SignSet signs;
    Playfield field(*game, host, signs);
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
    StillHost host;
    SignSet signs;
    Playfield field(*game, host, signs);
    field.resize(CLIENT_WIDTH, CLIENT_HEIGHT);
    field.show();
    QApplication::processEvents();
    for (auto _ : state) {
        field.repaint();
    }
    state.counters["paints"] = field.paintCount();
}
BENCHMARK(BM_RepaintShownWidget);

}   // namespace
