// Time to hand one frame to the link while a loopback reader drains it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include <benchmark/benchmark.h>

#include "terminal/link.h"

namespace {

using namespace marshdash;

// Accepts one connection on 127.0.0.1 and reads it until it closes.
class LoopbackReader {
public:
    LoopbackReader() {
        listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listenFd, 1);
        socklen_t len = sizeof a;
        getsockname(listenFd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        reader = std::thread([this] {
            int c = accept(listenFd, nullptr, nullptr);
            if (c < 0) return;
            char buf[65536];
            for (ssize_t n; (n = read(c, buf, sizeof buf)) > 0;) received += static_cast<uint64_t>(n);
            close(c);
        });
    }
    ~LoopbackReader() {
        reader.join();
        close(listenFd);
    }
    uint16_t port = 0;
    std::atomic<uint64_t> received{0};

private:
    int listenFd = -1;
    std::thread reader;
};

void BM_SendFrame(benchmark::State& state) {
    LoopbackReader reader;
    {
        TerminalLink link;
        link.openLink("127.0.0.1", reader.port);
        DisplayFrame frame;
        for (int r = 0; r < FRAME_ROWS; ++r)
            for (int c = 0; c < FRAME_STRIDE; ++c) frame.cells[r][c] = static_cast<uint8_t>(r * 31 + c);
        for (auto _ : state) link.sendFrame(frame);
        state.SetItemsProcessed(state.iterations());
        state.SetBytesProcessed(state.iterations() * FRAME_PACKET_SIZE);
    }  // closing the link ends the reader
}
BENCHMARK(BM_SendFrame);

}  // namespace

BENCHMARK_MAIN();
