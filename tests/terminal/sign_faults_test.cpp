// The whole window against signs that misbehave, each on loopback: the game keeps
// ticking, takes its keys, the link does what the fault calls for, and no
// listener ever gets a torn packet. How steady the tick stays is printed, not
// asserted: a busy machine may delay any tick.

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>

#include <atomic>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>

#include "app/game_loop.h"
#include "app/main_frame.h"
#include "app/playfield.h"
#include "tests/support/listener.h"
#include "tests/support/names.h"
#include "tests/support/packets.h"
#include "tests/support/temp_dir.h"
#include "tests/support/window.h"

namespace marshdash {
namespace {

using namespace test;
using std::chrono::milliseconds;

constexpr int TICK_MS = 100;
// The game runs at least this long with the sign, then until the fault's outcome shows.
constexpr int RUN_MS = 3000;

enum class Fault {
    REFUSED,
    CLOSES,
    RESETS,
    STOPS_READING,
    TRICKLES,
    TALKS_BACK,
    COMES_BACK,
    NO_SUCH_NAME,
    NEVER_ANSWERS
};

struct FaultCase {
    const char* name;
    Fault fault;
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// The sign's side: accepts on its own thread and treats each connection as the fault says.
class StandIn {
public:
    StandIn(Fault fault) : fault(fault) {
        if (fault == Fault::REFUSED) {
            port = closedPort();
        } else if (fault == Fault::NEVER_ANSWERS) {
            listenFd_ = listenOn(port, 0);
            fillers_ = fillAcceptQueue(port);   // the game's attempt goes unanswered
        } else if (fault != Fault::NO_SUCH_NAME) {
            listenFd_ = listenOn(port, 4, fault == Fault::STOPS_READING || fault == Fault::TRICKLES ? 1 : 0);
            worker_ = std::thread([this] { serve(); });
        }
    }
    ~StandIn() {
        finish();
        for (int s : fillers_) close(s);
        if (listenFd_ >= 0) close(listenFd_);
    }

    // Stops the thread; a stand-in that held back reads what is left first.
    void finish() {
        stopping_ = true;
        if (worker_.joinable()) worker_.join();
    }

    struct Connection {
        Bytes bytes;
        bool endedBySign = false;
    };

    Fault fault;
    uint16_t port = 0;
    std::vector<Connection> connections;   // read once finished
    // What the test may watch while the stand-in serves.
    std::atomic<size_t> accepted{0};
    std::atomic<size_t> bytesOnLatest{0};   // read from the latest connection
    std::atomic<size_t> bytesSentBack{0};
    std::atomic<bool> back{false};   // a stand-in that went away listens again
    std::atomic<bool> fedAgain{false};   // and has had bytes since

private:
    void serve() {
        while (!stopping_) {
            const int c = acceptWithin(listenFd_, 20);
            if (c < 0) continue;
            connections.emplace_back();
            bytesOnLatest = 0;
            ++accepted;
            handle(c, connections.back(), connections.size() == 1);
        }
    }

    void handle(int c, Connection& into, bool first) {
        const auto accepted = Clock::now();
        uint8_t chatter[4096];
        std::memset(chatter, 'x', sizeof chatter);
        for (bool open = true; open;) {
            if (stopping_ && fault != Fault::STOPS_READING && fault != Fault::TRICKLES) break;
            if (stopping_) {   // the game has closed: what it sent must still be whole
                readToEnd(c, into.bytes);
                break;
            }
            const bool goes = first && msSince(accepted) > 800;
            if (goes && (fault == Fault::CLOSES || fault == Fault::RESETS || fault == Fault::COMES_BACK)) {
                if (fault == Fault::RESETS) {
                    resetConnection(c);
                } else {
                    close(c);
                }
                into.endedBySign = true;
                if (fault == Fault::COMES_BACK) goAwayAndReturn();
                return;
            }
            const size_t before = into.bytes.size();
            switch (fault) {
            case Fault::STOPS_READING: std::this_thread::sleep_for(milliseconds(20)); break;
            case Fault::TRICKLES:
                readSome(c, into.bytes, 50, 1);
                std::this_thread::sleep_for(milliseconds(50));
                break;
            case Fault::TALKS_BACK: {
                const ssize_t n = send(c, chatter, sizeof chatter, MSG_DONTWAIT | MSG_NOSIGNAL);
                if (n > 0) bytesSentBack += static_cast<size_t>(n);
                open = readSome(c, into.bytes, 1);
                break;
            }
            default: open = readSome(c, into.bytes, 20); break;
            }
            bytesOnLatest = into.bytes.size();
            if (before == 0 && !into.bytes.empty() && back) fedAgain = true;
        }
        close(c);
    }

    // Gone for ten seconds, then listening again at the same port.
    void goAwayAndReturn() {
        close(listenFd_);
        listenFd_ = -1;
        const auto gone = Clock::now();
        while (!stopping_ && msSince(gone) < 10000) std::this_thread::sleep_for(milliseconds(20));
        listenFd_ = listenOn(port);
        back = true;
    }

    int listenFd_ = -1;
    std::vector<int> fillers_;
    std::thread worker_;
    std::atomic<bool> stopping_{false};
};

// Notes the moment of every tick the game loop gets.
class TickWatch : public QObject {
public:
    std::vector<Clock::time_point> ticks;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Timer) ticks.push_back(Clock::now());
        return false;
    }
};

class SignFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SignFault, GameKeepsItsTickAndKeysAndTheSignGetsWholePackets) {
    const FaultCase& fc = GetParam();
    StandIn sign(fc.fault);
    TempDir dir;
    const LocalNames names;
    const char* host = fc.fault == Fault::NO_SUCH_NAME ? "no-such-host.invalid" : "127.0.0.1";
    dir.write("Settings.ini", settingsFor(sign.port, TICK_MS, host));

    const auto created = Clock::now();
    auto frame = std::make_unique<MainFrame>(programFolderLocations(dir.program().c_str()));
    frame->session().signs().setReporter([](const std::string&) {});
    TickWatch watch;
    frame->session().loop().installEventFilter(&watch);
    frame->show();

    // The game ticks and takes a key whatever the sign does.
    ASSERT_TRUE(spinUntil([&] { return watch.ticks.size() >= 3; })) << "the game does not tick";
    EXPECT_EQ(frame->session().game().gameMode, ATTRACT);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(frame->playfield(), &enter);
    EXPECT_TRUE(spinUntil([&] { return frame->session().game().gameMode != ATTRACT; }))
        << "the key did not reach the game";
    spin(RUN_MS - static_cast<int>(msSince(created)));
    const auto outcome = [&] {
        const LinkState state = frame->session().signs().state(0);
        switch (fc.fault) {
        case Fault::REFUSED:
        case Fault::NO_SUCH_NAME:
        case Fault::NEVER_ANSWERS: return state == LinkState::RETRYING;
        case Fault::CLOSES:
        case Fault::RESETS: return sign.accepted >= 2 && sign.bytesOnLatest >= PACKET;
        case Fault::COMES_BACK: return sign.fedAgain.load();
        case Fault::TALKS_BACK: return sign.bytesSentBack > (1u << 20) && sign.bytesOnLatest > 10 * PACKET;
        case Fault::STOPS_READING:
        case Fault::TRICKLES: return state == LinkState::CONNECTED;
        }
        return false;
    };
    EXPECT_TRUE(spinUntil(outcome, 60000)) << "the link did not get where the fault leads";
    const size_t ticksThen = watch.ticks.size();
    EXPECT_TRUE(spinUntil([&] { return watch.ticks.size() >= ticksThen + 3; })) << "the game stopped ticking";
    const LinkState endState = frame->session().signs().state(0);
    frame->close();
    frame.reset();
    sign.finish();

    ASSERT_FALSE(watch.ticks.empty());
    auto previous = watch.ticks[0];
    long longest = 0;
    for (const auto& t : watch.ticks) {
        longest = std::max(longest, static_cast<long>(std::chrono::duration_cast<milliseconds>(t - previous).count()));
        previous = t;
    }
    std::cout << fc.name << ": first tick after "
              << std::chrono::duration_cast<milliseconds>(watch.ticks[0] - created).count()
              << " ms, longest gap between ticks " << longest << " ms at " << TICK_MS << " ms a tick\n";

    size_t packets = 0;
    for (size_t i = 0; i < sign.connections.size(); ++i) {
        const auto& c = sign.connections[i];
        const PacketCut cut = cutPackets(c.bytes);
        EXPECT_TRUE(cut.whole) << "connection " << i << ": " << cut.why;
        if (!c.endedBySign && fc.fault != Fault::TALKS_BACK) {
            EXPECT_EQ(cut.tail, 0u) << "connection " << i;
        }
        packets += cut.packets;
    }
    switch (fc.fault) {
    case Fault::REFUSED:
    case Fault::NO_SUCH_NAME:
    case Fault::NEVER_ANSWERS: EXPECT_EQ(endState, LinkState::RETRYING); break;
    case Fault::CLOSES:
    case Fault::RESETS:
        EXPECT_EQ(sign.connections.size(), 2u) << "the link did not come back";
        EXPECT_GT(packets, 5u);
        break;
    case Fault::COMES_BACK: EXPECT_TRUE(sign.fedAgain) << "nothing came after the sign returned"; break;
    case Fault::TALKS_BACK:
        EXPECT_GT(sign.bytesSentBack, 1u << 20) << "the link stopped reading what the sign sent";
        EXPECT_GT(packets, 10u);
        break;
    case Fault::STOPS_READING:
    case Fault::TRICKLES:
        EXPECT_EQ(endState, LinkState::CONNECTED);
        EXPECT_GT(packets, 0u);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SignFault,
    ::testing::Values(FaultCase{"Refused", Fault::REFUSED}, FaultCase{"ClosesMidGame", Fault::CLOSES},
                      FaultCase{"Resets", Fault::RESETS}, FaultCase{"StopsReading", Fault::STOPS_READING},
                      FaultCase{"ReadsAByteEvery50ms", Fault::TRICKLES}, FaultCase{"SendsBytesBack", Fault::TALKS_BACK},
                      FaultCase{"GoneForTenSeconds", Fault::COMES_BACK},
                      FaultCase{"UnresolvableName", Fault::NO_SUCH_NAME},
                      FaultCase{"NeverAnswers", Fault::NEVER_ANSWERS}),
    [](const auto& info) { return std::string(info.param.name); });

}   // namespace
}   // namespace marshdash

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    signal(SIGPIPE, SIG_DFL);   // a send that raised it would end the run: the process must live
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    return RUN_ALL_TESTS();
}
