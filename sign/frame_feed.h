#pragma once
// The game's bytes into frames: each good packet shown on the terminal view
// and the web view, the game's coming and going told to both, and the run
// ended at the frame limit or once standard output is gone.

#include <cstddef>
#include <cstdint>
#include <string>

#include "sign/packet_reader.h"

namespace marshdash {

class TerminalView;
class WebView;

class FrameFeed {
public:
    // `web` may be null; `frameLimit` 0 runs until stopped. With `gameByFrames`
    // the game counts as there from its first frame until the line ends.
    FrameFeed(TerminalView& view, WebView* web, long frameLimit, bool gameByFrames);

    // A connection from `peer` was taken.
    void gameArrived(const std::string& peer);
    // The stream ended: a partial packet is dropped, and the game is gone.
    void gameLeft();
    // Reads what `fd` has and shows the frames it completes, stopping at the
    // frame that ends the run; false when the stream ended.
    bool read(int fd);
    // Now and then, so the terminal view's rate falls when frames stop.
    void refresh();
    // Something failed: the run ends with status 1.
    void fail();

    bool over() const { return over_; }
    // The run's exit status.
    int status() const { return status_; }

private:
    void bytes(const uint8_t* data, size_t size);
    void showFrame();
    void viewed(bool written);

    TerminalView& view_;
    WebView* web_;
    PacketReader reader_;
    uint64_t frameLimit_;
    bool gameByFrames_;
    bool gameThere_ = false;
    bool peerShown_ = false;
    bool over_ = false;
    int status_ = 0;
};

}   // namespace marshdash
