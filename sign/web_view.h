#pragma once
// The simulator's web view: serves one page that draws the sign as LED dots,
// the glyph bits it draws with and a stream of the frames as they come in.
// Its server runs on threads of its own; the sign side only hands it frames.

#include <netinet/in.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "cp437/glyphs.h"
#include "terminal/packet.h"

namespace httplib {
class Server;
}

namespace marshdash {

// At most this many pages follow the stream at once; the next is turned away.
constexpr int MAX_WEB_VIEWERS = 64;

// What the page shows beside the sign.
struct SignSnapshot {
    uint8_t cells[FRAME_CELL_COUNT] = {};
    uint64_t frames = 0;
    uint64_t resyncs = 0;
    bool gameConnected = false;
    uint64_t sequence = 0;   // counts every change
};

// "[ADDRESS:]PORT" to an IPv4 address; a bare port means 127.0.0.1.
// On failure `why` says why.
bool parseWebAddress(const std::string& text, sockaddr_in& out, std::string& why);

// One line of the frame stream: a server-sent event with the snapshot as JSON.
std::string streamEvent(const SignSnapshot& snapshot);

class WebView {
public:
    explicit WebView(GlyphBits glyphs);
    ~WebView();
    WebView(const WebView&) = delete;
    WebView& operator=(const WebView&) = delete;

    // Binds and starts serving; false with `why` when it cannot.
    bool start(const sockaddr_in& address, std::string& why);
    // Where it serves, "HOST:PORT".
    const std::string& addressText() const { return addressText_; }
    void stop();

    // Called by the sign side; never waits on a viewer.
    void showFrame(const uint8_t* cells, uint64_t frames, uint64_t resyncs);
    void setGameConnected(bool connected, uint64_t resyncs);

private:
    void addRoutes();
    // Waits a little for a snapshot newer than `seen`; false when none came.
    bool nextSnapshot(SignSnapshot& into, uint64_t seen);

    GlyphBits glyphs_;
    std::unique_ptr<httplib::Server> server_;
    std::thread serverThread_;
    std::string addressText_;

    std::mutex mutex_;
    std::condition_variable changed_;
    SignSnapshot current_;
    bool stopping_ = false;
    int viewers_ = 0;
};

}   // namespace marshdash
