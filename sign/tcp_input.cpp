#include "sign/tcp_input.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/options.h"
#include "sign/frame_feed.h"
#include "terminal/address.h"

namespace marshdash {
namespace {

std::string addressText(const sockaddr_in& address) {
    char host[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &address.sin_addr, host, sizeof host);
    return hostPortText(host, ntohs(address.sin_port));
}

}   // namespace

TcpInput::~TcpInput() {
    closeConnection();
    if (listener_ >= 0) close(listener_);
}

int TcpInput::listen(const char* program, const std::string& text) {
    sockaddr_in address{};
    std::string why;
    if (!socketAddressOf(text, address, why)) {
        if (why.empty()) why = "--listen needs HOST:PORT, not '" + text + "'";
        std::fprintf(stderr, "%s: %s\n", program, why.c_str());
        return cli::EXIT_USAGE;
    }
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    if (listener_ < 0 || setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
        bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 4) != 0) {
        std::fprintf(stderr, "%s: cannot listen on %s: %s\n", program, text.c_str(), std::strerror(errno));
        return 1;
    }
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    listenText_ = addressText(address);
    std::fprintf(stderr, "%s: listening on %s\n", program, listenText_.c_str());
    return 0;
}

void TcpInput::ready(FrameFeed& feed) {
    if (connection_ < 0) {
        accept(feed);
    } else if (!feed.read(connection_)) {
        closeConnection();
        feed.gameLeft();
    }
}

void TcpInput::accept(FrameFeed& feed) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    connection_ = accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (connection_ >= 0) feed.gameArrived(addressText(peer));
}

void TcpInput::end() { closeConnection(); }

void TcpInput::closeConnection() {
    if (connection_ < 0) return;
    close(connection_);
    connection_ = -1;
}

}   // namespace marshdash
