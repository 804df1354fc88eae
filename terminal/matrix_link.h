#pragma once
// A pixel-matrix sign behind a frame server: every frame goes out as one UDP
// datagram of its picture. UDP has no answer, so the sign counts as connected
// once its address is known, and a server that is not there costs nothing.

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cp437/glyphs.h"
#include "terminal/sign_config.h"
#include "terminal/sign_link.h"

namespace marshdash {

struct NameLookup;

class MatrixLink : public SignLink {
public:
    MatrixLink();   // reports on standard error
    ~MatrixLink() override;

    // Reads the glyphs and starts finding the server; returns at once.
    void openLink(const std::string& host, int32_t port, const MatrixPlacement& placement);
    void sendFrame(const DisplayFrame& frame) override;
    void checkConnection() override;
    void closeLink() override;

    LinkState state() const override { return linkState_; }
    const std::string& signName() const override { return name_; }   // "matrix HOST:PORT"
    void setReporter(Reporter reporter) override { report_ = std::move(reporter); }

private:
    using Clock = std::chrono::steady_clock;

    void startLookup(Clock::time_point now);
    void failed(const std::string& why, Clock::time_point now);
    void setState(LinkState next, const std::string& line);

    Reporter report_;
    std::string host_;
    uint16_t port_ = 0;
    std::string name_;
    MatrixPlacement placement_;
    GlyphBits glyphs_;

    LinkState linkState_ = LinkState::CLOSED;
    int socket_ = -1;
    sockaddr_in server_{};
    bool known_ = false;   // the server's address is in server_
    std::shared_ptr<NameLookup> lookup_;
    Clock::time_point nextAttempt_{};
    Clock::duration retryDelay_ = FIRST_RETRY;

    std::vector<uint8_t> datagram_;
    uint8_t drawn_[FRAME_ROWS][VISIBLE_COLUMNS] = {};   // the cells datagram_ shows
    bool drawnValid_ = false;
};

}   // namespace marshdash
