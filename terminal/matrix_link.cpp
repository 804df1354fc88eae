#include "terminal/matrix_link.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "terminal/address.h"
#include "terminal/matrix_picture.h"

namespace marshdash {

MatrixLink::MatrixLink() = default;

MatrixLink::~MatrixLink() { closeLink(); }

void MatrixLink::openLink(const std::string& host, int32_t port, const MatrixPlacement& placement) {
    closeLink();
    host_ = host;
    placement_ = placement;
    glyphs_ = loadConsoleGlyphs(placement.glyphHeight);
    server_ = sockaddr_in{};
    server_.sin_family = AF_INET;
    server_.sin_port = htons(portOf(port));
    startHealing("matrix " + hostPortText(host_.c_str(), portOf(port)));
}

Attempt MatrixLink::attempt() {
    if (!glyphs_.loaded()) {
        const char* path = consoleFontPath(placement_.glyphHeight);
        return Attempt::impossible("has no 8 x " + std::to_string(placement_.glyphHeight) + " glyphs (" +
                                   (path != nullptr ? path : "no such console font") + " cannot be read)");
    }
    socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket_ < 0) return Attempt::failed("cannot send (" + errorText(errno) + ")");
    return finder_.start(host_, server_.sin_addr);
}

Attempt MatrixLink::carryOn() { return finder_.carryOn(server_.sin_addr); }

void MatrixLink::transmit(const DisplayFrame& frame) {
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

void MatrixLink::letGo() {
    finder_.cancel();
    if (socket_ >= 0) close(socket_);
    socket_ = -1;
    drawnValid_ = false;
}

}   // namespace marshdash
