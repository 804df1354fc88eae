// What the link costs a tick: a reading sign, a stalled sign, no sign at all,
// and a sign that never answers the connection attempt; then a set of signs:
// a live sign's frame gaps beside a hung one, and what each extra sign costs.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "terminal/tcp_link.h"
#include "terminal/sign_set.h"
#include "tests/support/frames.h"
#include "tests/support/listener.h"
#include "tests/support/pty.h"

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
void settle(TcpLink& link, const DisplayFrame& frame) {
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
        TcpLink link;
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
void stalledSign(benchmark::State& state, TcpLink& link) {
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
    TcpLink link;
    stalledSign(state, link);
}
BENCHMARK(BM_SendFrameStalledSign)->Iterations(200);

// The same with no bound on the queue: only the send buffer holds the link back,
// so a packet is cut short and the frame budget is paid once.
void BM_SendFrameStalledSignNoQueueLimit(benchmark::State& state) {
    LinkLimits limits;
    limits.queueLimit = 1 << 30;
    TcpLink link(limits);
    stalledSign(state, link);
}
BENCHMARK(BM_SendFrameStalledSignNoQueueLimit)->Iterations(200);

// No sign listens: each tick checks whether the next attempt is due.
void BM_TickWithNoSign(benchmark::State& state) {
    const uint16_t port = closedPort();
    TcpLink link;
    link.setReporter(nullptr);
    link.openLink("127.0.0.1", port);
    const DisplayFrame frame = patternFrame();
    for (auto _ : state) link.sendFrame(frame);
}
BENCHMARK(BM_TickWithNoSign);

// One refused connection attempt, paid every few seconds while no sign listens.
void BM_RefusedAttempt(benchmark::State& state) {
    const uint16_t port = closedPort();
    TcpLink link;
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
        TcpLink link;
        link.setReporter(nullptr);
        link.openLink("127.0.0.1", port);
    }
    for (int s : fillers) close(s);
    close(listenFd);
}
BENCHMARK(BM_OpenUnansweredAddress)->Iterations(3)->Unit(benchmark::kMillisecond);

// The calling thread's processor time, in microseconds.
double threadCpuMicros() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())))];
}

// Reads a descriptor on a thread of its own and notes when each whole packet arrived.
class PacketClock {
public:
    explicit PacketClock(int fd) : fd_(fd) {
        thread_ = std::thread([this] {
            char buf[65536];
            Bytes stream;
            while (running_) {
                pollfd p{fd_, POLLIN, 0};
                if (poll(&p, 1, 20) != 1) continue;
                const ssize_t n = read(fd_, buf, sizeof buf);
                if (n <= 0) break;
                const auto now = Clock::now();
                stream.insert(stream.end(), buf, buf + n);
                for (; stream.size() >= FRAME_PACKET_SIZE;
                     stream.erase(stream.begin(), stream.begin() + FRAME_PACKET_SIZE)) {
                    arrivals.push_back(now);
                    numbers.push_back(numberIn(stream));
                }
            }
        });
    }
    ~PacketClock() { stop(); }
    void stop() {
        running_ = false;
        if (thread_.joinable()) thread_.join();
    }
    std::vector<Clock::time_point> arrivals;
    std::vector<uint32_t> numbers;   // each packet's frame number, where it carries one

private:
    // The number a numbered frame's packet carries in its first cells; 0 for any other.
    static uint32_t numberIn(const Bytes& packet) {
        const Bytes cells(packet.begin() + 5, packet.begin() + 13);
        if (!std::all_of(cells.begin(), cells.end(), [](uint8_t b) { return std::isxdigit(b) != 0; })) return 0;
        return numberOf(cells);
    }
    int fd_;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

// One live TCP sign and one that accepted and never reads, ticked every
// `period` ms as the game does, the hung one first or second in the order,
// with the TCP links' own queue limit or none (the hung sign then holds its
// link for the whole send budget once per connection):
// what sendFrame costs the ticking thread, the gaps between the live sign's
// packets, and each frame's lag from its sendFrame to its packet's arrival.
void BM_LiveSignBesideAHungSign(benchmark::State& state) {
    const auto period = std::chrono::milliseconds(state.range(0));
    const bool hungFirst = state.range(1) != 0;
    LinkLimits limits;
    if (state.range(2) != 0) limits.queueLimit = 1 << 30;
    for (auto _ : state) {
        Listener live;
        Listener hung(1, 1);
        std::vector<SignConfig> signs(2);
        signs[0].host = signs[1].host = "127.0.0.1";
        signs[hungFirst ? 1 : 0].port = live.port;
        signs[hungFirst ? 0 : 1].port = hung.port;
        SignSet set(limits);
        set.setReporter(nullptr);
        set.open(signs);
        live.acceptClient();
        hung.acceptClient();
        while (set.connectedCount() < 2) set.checkConnections();
        PacketClock clock(live.clientFd);
        const int ticks = static_cast<int>(10000 / state.range(0));   // 10 s
        std::vector<double> tickMs;
        std::vector<Clock::time_point> posted;
        auto next = Clock::now();
        for (int i = 0; i < ticks; ++i) {
            const DisplayFrame frame = numberedFrame(static_cast<uint32_t>(i));
            const auto t = Clock::now();
            posted.push_back(t);
            set.sendFrame(frame);
            tickMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t).count());
            next += period;
            std::this_thread::sleep_until(next);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        clock.stop();
        std::vector<double> gaps;
        for (size_t i = 1; i < clock.arrivals.size(); ++i) {
            gaps.push_back(
                std::chrono::duration<double, std::milli>(clock.arrivals[i] - clock.arrivals[i - 1]).count());
        }
        std::vector<double> lags;
        for (size_t i = 0; i < clock.arrivals.size() && i < clock.numbers.size(); ++i) {
            const uint32_t n = clock.numbers[i];
            if (n < posted.size())
                lags.push_back(std::chrono::duration<double, std::milli>(clock.arrivals[i] - posted[n]).count());
        }
        state.counters["frames"] = ticks;
        state.counters["live_packets"] = static_cast<double>(clock.arrivals.size());
        state.counters["gap_p50_ms"] = percentile(gaps, 0.50);
        state.counters["gap_p99_ms"] = percentile(gaps, 0.99);
        state.counters["gap_max_ms"] = percentile(gaps, 1.0);
        state.counters["lag_p50_ms"] = percentile(lags, 0.50);
        state.counters["lag_p99_ms"] = percentile(lags, 0.99);
        state.counters["lag_max_ms"] = percentile(lags, 1.0);
        state.counters["tick_p99_ms"] = percentile(tickMs, 0.99);
        state.counters["tick_max_ms"] = percentile(tickMs, 1.0);
        set.close();
    }
}
BENCHMARK(BM_LiveSignBesideAHungSign)
    ->ArgNames({"period_ms", "hung_first", "no_queue_limit"})
    ->ArgsProduct({{10}, {0, 1}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// N live signs of one kind (0 TCP, 1 serial pseudo-terminal at 115200 baud,
// 2 pixel matrix), ticked every 30 ms for 5 s: the ticking thread's processor
// time per tick, and what that is at UpdateSpeed 300 as a share of a core.
void BM_SignSetCostPerTick(benchmark::State& state) {
    const auto kind = static_cast<SignKind>(state.range(0));
    const auto count = static_cast<size_t>(state.range(1));
    for (auto _ : state) {
        std::vector<std::unique_ptr<Listener>> listeners;
        std::vector<std::unique_ptr<PtyPair>> ports;
        std::vector<int> datagramSinks;
        std::vector<SignConfig> signs(count);
        for (SignConfig& sign : signs) {
            sign.kind = kind;
            sign.host = "127.0.0.1";
            if (kind == SignKind::TCP) {
                listeners.push_back(std::make_unique<Listener>());
                sign.port = listeners.back()->port;
            } else if (kind == SignKind::SERIAL) {
                ports.push_back(std::make_unique<PtyPair>());
                sign.device = ports.back()->path;
                sign.line.baud = 115200;
            } else {
                const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
                sockaddr_in a{};
                a.sin_family = AF_INET;
                a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                socklen_t length = sizeof a;
                datagramSinks.push_back(fd);
                if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
                    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0) {
                    state.SkipWithError("no UDP socket for a matrix sign");
                    return;
                }
                sign.port = ntohs(a.sin_port);
            }
        }
        SignSet set;
        set.setReporter(nullptr);
        set.open(signs);
        std::vector<std::unique_ptr<PacketClock>> readers;
        for (auto& l : listeners) {
            l->acceptClient();
            readers.push_back(std::make_unique<PacketClock>(l->clientFd));
        }
        for (auto& p : ports) readers.push_back(std::make_unique<PacketClock>(p->master));
        for (int fd : datagramSinks) readers.push_back(std::make_unique<PacketClock>(fd));
        while (set.connectedCount() < count) set.checkConnections();
        const DisplayFrame frame = patternFrame();
        constexpr int TICKS = 166;
        auto next = Clock::now();
        const double start = threadCpuMicros();
        for (int i = 0; i < TICKS; ++i) {
            DisplayFrame changing = frame;
            changing.cells[0][0] = static_cast<uint8_t>(i);   // a new picture each tick, as in play
            set.sendFrame(changing);
            next += std::chrono::milliseconds(30);
            std::this_thread::sleep_until(next);
        }
        const double perTick = (threadCpuMicros() - start) / TICKS;
        state.counters["cpu_us_per_tick"] = perTick;
        state.counters["core_pct_at_300ms"] = perTick / 300000.0 * 100.0;
        set.close();
        readers.clear();
        for (int fd : datagramSinks) close(fd);
    }
}
BENCHMARK(BM_SignSetCostPerTick)->ArgsProduct({{0, 1, 2}, {1, 8}})->Iterations(1)->Unit(benchmark::kMillisecond);

}   // namespace

BENCHMARK_MAIN();
