#pragma once
// A pixel-matrix sign behind a frame server, healing as every link does
// (terminal/sign_link.h): every frame goes out as one UDP datagram of its
// picture. UDP has no answer, so the sign counts as connected once its
// address is known and a socket is had, and a server that is not there
// costs nothing. Without glyphs of its height there is nothing to draw
// with: given up.

#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <vector>

#include "cp437/glyphs.h"
#include "terminal/name_lookup.h"
#include "terminal/sign_config.h"
#include "terminal/sign_link.h"

namespace marshdash {

class MatrixLink : public SignLink {
public:
    MatrixLink();   // reports on standard error
    ~MatrixLink() override;

    // Reads the glyphs and starts finding the server; returns at once. The
    // sign is named "matrix HOST:PORT".
    void openLink(const std::string& host, int32_t port, const MatrixPlacement& placement);

private:
    Attempt attempt() override;
    // The server's name, looked up.
    Attempt carryOn() override;
    void transmit(const DisplayFrame& frame) override;
    void letGo() override;

    std::string host_;
    MatrixPlacement placement_;
    GlyphBits glyphs_;

    AddressFinder finder_;
    int socket_ = -1;
    sockaddr_in server_{};

    std::vector<uint8_t> datagram_;
    uint8_t drawn_[FRAME_ROWS][VISIBLE_COLUMNS] = {};   // the cells datagram_ shows
    bool drawnValid_ = false;
};

}   // namespace marshdash
