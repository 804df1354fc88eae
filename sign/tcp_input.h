#pragma once
// The simulator's TCP side: listens where the game looks for its sign and
// takes one connection at a time, reading it until the game hangs up.

#include <netinet/in.h>

#include <string>

#include "sign/game_source.h"

namespace marshdash {

class TcpInput : public GameSource {
public:
    TcpInput() = default;
    TcpInput(const TcpInput&) = delete;
    TcpInput& operator=(const TcpInput&) = delete;
    ~TcpInput() override;

    // Listens on HOST:PORT and says where on standard error; 0, or the exit
    // status after saying why not (EXIT_USAGE for an address that does not read).
    int listen(const char* program, const std::string& address);

    int handle() const override { return connection_ >= 0 ? connection_ : listener_; }
    void ready(FrameFeed& feed) override;
    void end() override;
    // The address listened on, "HOST:PORT".
    std::string description() const override { return listenText_; }

private:
    void accept(FrameFeed& feed);
    void closeConnection();

    int listener_ = -1;
    int connection_ = -1;
    std::string listenText_;
};

}   // namespace marshdash
