#include "terminal/matrix_link.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "terminal/address.h"
#include "terminal/matrix_picture.h"
#include "terminal/name_lookup.h"

namespace marshdash {

MatrixLink::MatrixLink() : report_(reportOnStandardError) {}

MatrixLink::~MatrixLink() { MatrixLink::closeLink(); }

void MatrixLink::openLink(const std::string& host, int32_t port, const MatrixPlacement& placement) {
    closeLink();
    host_ = host;
    port_ = portOf(port);
    name_ = "matrix " + hostPortText(host_.c_str(), port_);
    placement_ = placement;
    retryDelay_ = FIRST_RETRY;
    linkState_ = LinkState::CONNECTING;
    const Clock::time_point now = Clock::now();
    glyphs_ = loadConsoleGlyphs(placement.glyphHeight);
    if (!glyphs_.loaded()) {
        const char* path = consoleFontPath(placement.glyphHeight);
        setState(LinkState::RETRYING, "sign " + name_ + " has no 8 x " + std::to_string(placement.glyphHeight) +
                                          " glyphs (" + (path != nullptr ? path : "no such console font") +
                                          " cannot be read)");
        return;   // nothing to draw with: no attempts
    }
    socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket_ < 0) {
        setState(LinkState::RETRYING, "sign " + name_ + " cannot send (" + errorText(errno) + ")");
        return;
    }
    server_ = sockaddr_in{};
    server_.sin_family = AF_INET;
    server_.sin_port = htons(port_);
    if (parseIPv4(host_.c_str(), server_.sin_addr)) {
        known_ = true;
        setState(LinkState::CONNECTED, "sign " + name_ + " connected");
        return;
    }
    startLookup(now);
}

void MatrixLink::startLookup(Clock::time_point now) {
    if (host_.empty()) {
        failed("not found (no address)", now);
        return;
    }
    lookup_ = startNameLookup(host_);
    if (!lookup_) failed("not found (cannot start the look-up)", now);
}

void MatrixLink::failed(const std::string& why, Clock::time_point now) {
    lookup_.reset();
    nextAttempt_ = now + retryDelay_;
    retryDelay_ = std::min<Clock::duration>(retryDelay_ * 2, LONGEST_RETRY);
    setState(LinkState::RETRYING, "sign " + name_ + " " + why + "; retrying");
}

void MatrixLink::checkConnection() {
    if (known_ || socket_ < 0) return;
    if (!lookup_) {
        const Clock::time_point now = Clock::now();
        if (now >= nextAttempt_) startLookup(now);
        return;
    }
    if (!lookup_->done.load(std::memory_order_acquire)) return;
    if (!lookup_->found) {
        failed("not found (" + lookup_->why + ")", Clock::now());
        return;
    }
    server_.sin_addr = lookup_->address;
    lookup_.reset();
    known_ = true;
    setState(LinkState::CONNECTED, "sign " + name_ + " connected");
}

void MatrixLink::sendFrame(const DisplayFrame& frame) {
    checkConnection();
    if (!known_) return;
    bool same = drawnValid_;
    for (int r = 0; r < FRAME_ROWS && same; ++r) same = std::memcmp(drawn_[r], frame.cells[r], VISIBLE_COLUMNS) == 0;
    if (!same) {
        for (int r = 0; r < FRAME_ROWS; ++r) std::memcpy(drawn_[r], frame.cells[r], VISIBLE_COLUMNS);
        drawnValid_ = true;
        renderMatrixDatagram(frame, glyphs_, placement_, datagram_);
    }
    // Sent every tick even when unchanged: a lost datagram is mended by the
    // next, and the server clears a layer above the background left alone.
    // Whatever goes wrong (no server, a full buffer) costs this frame only.
    (void)sendto(socket_, datagram_.data(), datagram_.size(), MSG_DONTWAIT | MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&server_), sizeof server_);
}

void MatrixLink::setState(LinkState next, const std::string& line) {
    if (next == linkState_) return;
    linkState_ = next;
    if (report_) report_(line);
}

void MatrixLink::closeLink() {
    if (socket_ >= 0) close(socket_);
    socket_ = -1;
    lookup_.reset();
    known_ = false;
    drawnValid_ = false;
    linkState_ = LinkState::CLOSED;
}

}   // namespace marshdash
