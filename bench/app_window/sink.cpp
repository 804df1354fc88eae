// A loopback listener standing in for the sign: binds 127.0.0.1 on a free
// port, prints "port N", then reads whatever clients send until SIGTERM,
// when it prints "bytes N".

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {
volatile sig_atomic_t stopping = 0;
void stop(int) { stopping = 1; }
}   // namespace

int main() {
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
        if (poll(fds.data(), fds.size(), 200) <= 0) continue;
        for (size_t i = fds.size(); i-- > 0;) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            if (fds[i].fd == listenFd) {
                const int c = accept(listenFd, nullptr, nullptr);
                if (c >= 0) fds.push_back({c, POLLIN, 0});
                continue;
            }
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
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
