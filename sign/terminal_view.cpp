#include "sign/terminal_view.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cp437/cp437.h"

namespace marshdash {
namespace {

// Writes everything to stdout; false when stdout is gone.
bool writeOut(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

// One row of cells as glyphs; every byte goes through the table, none is written raw.
void appendRow(std::string& out, const uint8_t* cells) {
    for (int c = 0; c < VISIBLE_COLUMNS; ++c) out += cp437ToUtf8(cells[c]);
}

}   // namespace

TerminalView::TerminalView(bool plain, std::string listenText) : plain_(plain), listenText_(std::move(listenText)) {
    std::memset(cells_, cell::BLANK, sizeof cells_);
}

void TerminalView::setWebAddress(const std::string& address) {
    webLine_ = "\x1b[K\r\nweb view at http://" + address + "/\x1b[K";
}

bool TerminalView::start() {
    if (plain_) return true;
    return writeOut("\x1b[?25l\x1b[2J") && redraw();
}

void TerminalView::finish() {
    if (!plain_) writeOut("\x1b[0m\x1b[?25h\n");
}

bool TerminalView::showFrame(const uint8_t* frameCells, uint64_t received, uint64_t skipped) {
    std::memcpy(cells_, frameCells, sizeof cells_);
    frames_ = received;
    skippedBytes_ = skipped;
    if (!plain_) {
        updateRate();
        return redraw();
    }
    std::string out;
    for (int r = 0; r < FRAME_ROWS; ++r) {
        appendRow(out, cells_ + r * VISIBLE_COLUMNS);
        out += '\n';
    }
    return writeOut(out);
}

bool TerminalView::setPeer(std::string text, uint64_t skipped) {
    peer_ = std::move(text);
    skippedBytes_ = skipped;
    return plain_ || redraw();
}

bool TerminalView::refresh() {
    if (plain_) return true;
    return !updateRate() || redraw();
}

bool TerminalView::updateRate() {
    auto now = Clock::now();
    auto elapsed = std::chrono::duration<double>(now - sampleTime_).count();
    if (elapsed < 1.0) return false;
    double rate = static_cast<double>(frames_ - sampleFrames_) / elapsed;
    sampleTime_ = now;
    sampleFrames_ = frames_;
    bool changed = rate != framesPerSecond_;
    framesPerSecond_ = rate;
    return changed;
}

bool TerminalView::redraw() {
    std::string out = "\x1b[H";
    for (int r = 0; r < FRAME_ROWS; ++r) {
        out += "\x1b[38;5;208;40m";
        appendRow(out, cells_ + r * VISIBLE_COLUMNS);
        out += "\x1b[0m\x1b[K\r\n";
    }
    char status[256];
    std::snprintf(status, sizeof status, "\x1b[K\r\n%s %s | frames %llu | %.1f fps | skipped %llu bytes\x1b[K",
                  peer_.empty() ? "waiting on" : "peer", peer_.empty() ? listenText_.c_str() : peer_.c_str(),
                  static_cast<unsigned long long>(frames_), framesPerSecond_,
                  static_cast<unsigned long long>(skippedBytes_));
    out += status;
    out += webLine_;
    return writeOut(out);
}

}   // namespace marshdash
