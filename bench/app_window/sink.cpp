// A loopback listener standing in for the sign: binds 127.0.0.1 on a free
// port, prints "port N", then reads whatever clients send until SIGTERM,
// when it prints "bytes N".
//
// On loopback the sender's own system call runs the receiver's side of TCP,
// and waking a receiver that sleeps on the socket is charged to the sender
// too; a sign on its own machine costs the game neither. So the sink sleeps
// on a clock and drains what has come every READ_EVERY_MS, as the sign's
// own machine would, unless given --wake (a read at every packet).

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
volatile sig_atomic_t stopping = 0;
void stop(int) { stopping = 1; }

constexpr int READ_EVERY_MS = 100;

}   // namespace

int main(int argc, char** argv) {
    const bool wake = argc > 1 && std::strcmp(argv[1], "--wake") == 0;
    signal(SIGTERM, stop);
    signal(SIGINT, stop);
    const int listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (listenFd < 0 || bind(listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listenFd, 4) != 0 ||
        getsockname(listenFd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return 1;
    std::printf("port %d\n", ntohs(a.sin_port));
    std::fflush(stdout);

    std::vector<pollfd> fds{{listenFd, POLLIN, 0}};
    uint64_t bytes = 0;
    char buffer[65536];
    while (!stopping) {
        if (wake) {
            if (poll(fds.data(), fds.size(), 200) <= 0) continue;
        } else {
            // Only the listener wakes it; the clients' bytes wait for the clock.
            poll(fds.data(), 1, READ_EVERY_MS);
            for (size_t i = 1; i < fds.size(); ++i) fds[i].revents = POLLIN;
        }
        for (size_t i = fds.size(); i-- > 0;) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            if (fds[i].fd == listenFd) {
                const int c = accept(listenFd, nullptr, nullptr);
                if (c >= 0) fds.push_back({c, POLLIN, 0});
                continue;
            }
            const ssize_t n = recv(fds[i].fd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            if (n > 0) {
                bytes += static_cast<uint64_t>(n);
            } else {
                close(fds[i].fd);
                fds.erase(fds.begin() + static_cast<long>(i));
            }
        }
    }
    std::printf("bytes %llu\n", static_cast<unsigned long long>(bytes));
    return 0;
}
