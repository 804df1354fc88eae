#pragma once
// The simulator's view on its standard output: the frame as code page 437
// glyphs with a status line under it (who sends, frames, rate, bytes
// skipped, the web view's address), or with --plain each frame as five lines
// of text and nothing else.

#include <chrono>
#include <cstdint>
#include <string>

#include "terminal/packet.h"

namespace marshdash {

class TerminalView {
public:
    TerminalView(bool plain, std::string listenText);

    // Shown under the status line; set before start().
    void setWebAddress(const std::string& address);

    // Each returns false once standard output is gone.
    bool start();
    void finish();
    bool showFrame(const uint8_t* frameCells, uint64_t received, uint64_t skipped);
    // Who sends the frames; empty while waiting for the game.
    bool setPeer(std::string text, uint64_t skipped);
    // Called now and then so the rate falls to zero when frames stop coming.
    bool refresh();

private:
    using Clock = std::chrono::steady_clock;

    // Recomputes frames per second about once a second; true when it changed.
    bool updateRate();
    bool redraw();

    bool plain_;
    std::string listenText_;
    std::string webLine_;
    std::string peer_;
    uint8_t cells_[FRAME_CELL_COUNT];
    uint64_t frames_ = 0;
    uint64_t skippedBytes_ = 0;
    Clock::time_point sampleTime_ = Clock::now();
    uint64_t sampleFrames_ = 0;
    double framesPerSecond_ = 0.0;
};

}   // namespace marshdash
