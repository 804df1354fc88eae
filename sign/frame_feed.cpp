#include "sign/frame_feed.h"

#include <unistd.h>

#include <cerrno>

#include "sign/terminal_view.h"
#include "sign/web_view.h"

namespace marshdash {

FrameFeed::FrameFeed(TerminalView& view, WebView* web, long frameLimit, bool gameByFrames)
    : view_(view),
      web_(web),
      frameLimit_(frameLimit > 0 ? static_cast<uint64_t>(frameLimit) : 0),
      gameByFrames_(gameByFrames) {}

void FrameFeed::gameArrived(const std::string& peer) {
    gameThere_ = true;
    if (web_) web_->setGameConnected(true, reader_.resyncs());
    peerShown_ = true;
    viewed(view_.setPeer(peer, reader_.bytesSkipped()));
}

void FrameFeed::gameLeft() {
    reader_.endOfStream();
    if (web_ && gameThere_) web_->setGameConnected(false, reader_.resyncs());
    gameThere_ = false;
    if (!peerShown_) return;
    peerShown_ = false;
    viewed(view_.setPeer("", reader_.bytesSkipped()));
}

bool FrameFeed::read(int fd) {
    uint8_t buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return true;
    if (n <= 0) return false;
    bytes(buffer, static_cast<size_t>(n));
    return true;
}

void FrameFeed::bytes(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size && !over_; ++i) {
        if (reader_.push(data[i])) showFrame();
    }
}

void FrameFeed::showFrame() {
    if (gameByFrames_ && !gameThere_) {
        gameThere_ = true;
        if (web_) web_->setGameConnected(true, reader_.resyncs());
    }
    if (web_) web_->showFrame(reader_.cells(), reader_.framesReceived(), reader_.resyncs());
    viewed(view_.showFrame(reader_.cells(), reader_.framesReceived(), reader_.bytesSkipped()));
    if (frameLimit_ > 0 && reader_.framesReceived() >= frameLimit_) over_ = true;
}

void FrameFeed::refresh() { viewed(view_.refresh()); }

void FrameFeed::fail() {
    over_ = true;
    status_ = 1;
}

void FrameFeed::viewed(bool written) {
    if (!written) fail();
}

}   // namespace marshdash
