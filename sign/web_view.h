#pragma once
// The simulator's web view: serves one page that draws the sign as LED dots,
// the glyph bits it draws with and a stream of the frames as they come in.
// One thread polls every connection and one wakes the streams; the sign side
// only hands it frames.

#include <netinet/in.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cp437/glyphs.h"
#include "terminal/packet.h"

struct MHD_Daemon;
struct MHD_Connection;
struct MHD_Response;

namespace marshdash {

// At most this many pages follow the stream at once; the next is turned away.
constexpr int MAX_WEB_VIEWERS = 64;
// At most this many connections are open at once; the next is closed unread.
constexpr unsigned MAX_WEB_CONNECTIONS = 768;
// A request's head (request line and header lines) must fit in this much
// memory of its connection, and may have at most this many header lines.
constexpr size_t MAX_WEB_REQUEST_HEAD = 16 * 1024;
constexpr size_t MAX_WEB_HEADER_LINES = 64;
// A connection that sends or takes nothing for this long is closed.
constexpr unsigned WEB_IDLE_TIMEOUT_SECONDS = 3;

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
    friend struct WebServer;   // the server's callbacks, in web_view.cpp
    // Resumes the waiting streams at each change and at least once a second.
    void wakeStreams();
    void resumeWaiting();
    // Each was suspended under the lock before it was listed, and only the
    // waker or stop resumes it, so none is closed before its resume.
    static void resume(const std::vector<MHD_Connection*>& waiting);
    // The stream event of the current snapshot, made once for every stream; under the lock.
    const std::string& currentEvent();

    GlyphBits glyphs_;
    bool loopbackOnly_ = false;
    MHD_Daemon* daemon_ = nullptr;
    MHD_Response* routes_[4] = {};   // the page, style, script and glyphs, made once
    std::thread waker_;
    std::string addressText_;

    std::mutex mutex_;
    std::condition_variable changed_;
    SignSnapshot current_;
    std::string event_;   // streamEvent(current_) as of eventSequence_
    uint64_t eventSequence_ = ~uint64_t{0};
    bool stopping_ = false;
    std::atomic<int> viewers_{0};
    std::vector<MHD_Connection*> waiting_;   // streams suspended until something is new
};

}   // namespace marshdash
