// What the link costs a tick: a reading sign, a stalled sign, no sign at all,
// and a sign that never answers the connection attempt.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "terminal/link.h"
#include "tests/support/listener.h"

namespace {

using namespace marshdash;
using namespace marshdash::test;

DisplayFrame patternFrame() {
    DisplayFrame frame;
    for (int r = 0; r < FRAME_ROWS; ++r)
        for (int c = 0; c < FRAME_STRIDE; ++c) frame.cells[r][c] = static_cast<uint8_t>(r * 31 + c);
    return frame;
}

// Calls sendFrame until the link has been connected for a moment.
void settle(TerminalLink& link, const DisplayFrame& frame) {
    for (int i = 0; i < 20; ++i) {
        link.sendFrame(frame);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Accepts one connection and reads it until it closes.
class LoopbackReader {
public:
    LoopbackReader() {
        listenFd_ = listenOn(port);
        reader_ = std::thread([this] {
            int c = accept(listenFd_, nullptr, nullptr);
            if (c < 0) return;
            char buf[65536];
            for (ssize_t n; (n = read(c, buf, sizeof buf)) > 0;) received += static_cast<uint64_t>(n);
            close(c);
        });
    }
    ~LoopbackReader() {
        reader_.join();
        close(listenFd_);
    }
    uint16_t port = 0;
    std::atomic<uint64_t> received{0};

private:
    int listenFd_ = -1;
    std::thread reader_;
};

void BM_SendFrameReadingSign(benchmark::State& state) {
    LoopbackReader reader;
    {
        TerminalLink link;
        link.setReporter(nullptr);
        link.openLink("127.0.0.1", reader.port);
        const DisplayFrame frame = patternFrame();
        settle(link, frame);
        for (auto _ : state) link.sendFrame(frame);
        state.SetItemsProcessed(state.iterations());
    }   // closing the link ends the reader
}
BENCHMARK(BM_SendFrameReadingSign);

// A sign that accepted and never reads: the first frames fill what buffers
// there are; reported is the slowest of them ("first_stalled_ms"), then the
// cost of every later frame.
void stalledSign(benchmark::State& state, TerminalLink& link) {
    link.setReporter(nullptr);
    uint16_t port = 0;
    int listenFd = listenOn(port, 1, 1);
    link.openLink("127.0.0.1", port);
    int c = accept(listenFd, nullptr, nullptr);
    const DisplayFrame frame = patternFrame();
    settle(link, frame);
    double slowest = 0;
    const auto fillEnd = Clock::now() + std::chrono::seconds(2);
    while (Clock::now() < fillEnd) {
        const auto start = Clock::now();
        link.sendFrame(frame);
        slowest = std::max(slowest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    for (auto _ : state) link.sendFrame(frame);
    state.counters["first_stalled_ms"] = slowest;
    link.closeLink();
    close(c);
    close(listenFd);
}

void BM_SendFrameStalledSign(benchmark::State& state) {
    TerminalLink link;
    stalledSign(state, link);
}
BENCHMARK(BM_SendFrameStalledSign)->Iterations(200);

// The same with no bound on the queue: only the send buffer holds the link back,
// so a packet is cut short and the frame budget is paid once.
void BM_SendFrameStalledSignNoQueueLimit(benchmark::State& state) {
    LinkLimits limits;
    limits.queueLimit = 1 << 30;
    TerminalLink link(limits);
    stalledSign(state, link);
}
BENCHMARK(BM_SendFrameStalledSignNoQueueLimit)->Iterations(200);

// No sign listens: each tick checks whether the next attempt is due.
void BM_TickWithNoSign(benchmark::State& state) {
    const uint16_t port = closedPort();
    TerminalLink link;
    link.setReporter(nullptr);
    link.openLink("127.0.0.1", port);
    const DisplayFrame frame = patternFrame();
    for (auto _ : state) link.sendFrame(frame);
}
BENCHMARK(BM_TickWithNoSign);

// One refused connection attempt, paid every few seconds while no sign listens.
void BM_RefusedAttempt(benchmark::State& state) {
    const uint16_t port = closedPort();
    TerminalLink link;
    link.setReporter(nullptr);
    const DisplayFrame frame = patternFrame();
    for (auto _ : state) {
        link.openLink("127.0.0.1", port);
        link.sendFrame(frame);
    }
}
BENCHMARK(BM_RefusedAttempt);

// Opening the link at an address that never answers: what window creation waits.
void BM_OpenUnansweredAddress(benchmark::State& state) {
    uint16_t port = 0;
    int listenFd = listenOn(port, 0);
    const std::vector<int> fillers = fillAcceptQueue(port);
    for (auto _ : state) {
        TerminalLink link;
        link.setReporter(nullptr);
        link.openLink("127.0.0.1", port);
    }
    for (int s : fillers) close(s);
    close(listenFd);
}
BENCHMARK(BM_OpenUnansweredAddress)->Iterations(3)->Unit(benchmark::kMillisecond);

}   // namespace

BENCHMARK_MAIN();
