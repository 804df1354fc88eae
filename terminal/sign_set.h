#pragma once
// Every sign the game drives, each with a healing link of its own: one that
// is off, hung, unplugged or slow costs the others and the tick nothing.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/state.h"
#include "terminal/link.h"
#include "terminal/sign_config.h"

namespace marshdash {

class SignSet {
public:
    // Receives one line per change of a sign's state, naming the sign.
    using Reporter = std::function<void(const std::string& line)>;

    SignSet();   // reports on standard error
    SignSet(const SignSet&) = delete;
    SignSet& operator=(const SignSet&) = delete;
    ~SignSet();   // closes every link

    // Closes whatever is open, then starts every sign's first attempt; returns at once.
    void open(const std::vector<SignConfig>& signs);
    // Once per tick: every sign checks its link, then gets the frame.
    void sendFrame(const DisplayFrame& frame);
    // The connection checks alone.
    void checkConnections();
    // One frame to one sign only (the Signs dialog's test pattern).
    void sendTo(size_t index, const DisplayFrame& frame);
    void close();

    size_t size() const;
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
