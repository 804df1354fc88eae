#pragma once
// Every sign the game drives, each with a healing link of its own on a thread
// of its own: one that is off, hung, unplugged or slow costs the others and
// the tick nothing.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/state.h"
#include "terminal/tcp_link.h"
#include "terminal/sign_config.h"

namespace marshdash {

class SignSet {
public:
    // Receives one line per change of a sign's state, naming the sign; called
    // on the thread that drives the set, from within its calls.
    using Reporter = std::function<void(const std::string& line)>;

    SignSet();   // reports on standard error
    // TCP signs with these limits (a loose queue makes a stuck sign spend its send budget).
    explicit SignSet(LinkLimits tcpLimits);
    SignSet(const SignSet&) = delete;
    SignSet& operator=(const SignSet&) = delete;
    ~SignSet();   // closes every link

    // Drives these signs from now on: a sign configured as before keeps its
    // link (moved to its new place), others are closed or opened; returns at once.
    void open(const std::vector<SignConfig>& signs);
    // Once per tick: hands every sign the frame, newest first, and returns at
    // once; each link's own thread checks it and sends. A held sign is skipped.
    void sendFrame(const DisplayFrame& frame);
    // The connection checks alone, on the links' threads.
    void checkConnections();
    // One frame to one sign only (the Signs dialog's test pattern); the sign
    // is held, taking no frame from sendFrame, until release.
    void sendTo(size_t index, const DisplayFrame& frame);
    void release(size_t index);
    void close();

    size_t size() const;
    // The states as the links last saw them; never waits on a link.
    size_t connectedCount() const;
    LinkState state(size_t index) const;
    // "HOST:PORT", "/dev/ttyUSB0" or "matrix HOST:PORT", as the stderr lines name it.
    std::string name(size_t index) const;
    void setReporter(Reporter reporter);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}   // namespace marshdash
