#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <termios.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/sign_settings.h"
#include "cp437/cp437.h"
#include "terminal/tcp_link.h"
#include "terminal/serial_line.h"
#include "terminal/serial_link.h"
#include "tests/support/listener.h"
#include "tests/support/packets.h"
#include "tests/support/pty.h"
#include "tests/support/sign_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wait_until.h"

namespace marshdash {
namespace {

using namespace test;

// The simulator built here, with these options.
struct SignProcess : test::SignProcess {
    explicit SignProcess(std::vector<std::string> args) : test::SignProcess(SIGN_PROGRAM, std::move(args)) {}
};

// Frames whose cells hold every byte value between them, 0x1B included.
const Bytes F1 = cellsFrom(0);
const Bytes F2 = cellsFrom(100);
const Bytes F3 = cellsFrom(200);
const Bytes F4(100, 0x00);
const Bytes P1 = packet(F1), P2 = packet(F2), P3 = packet(F3), P4 = packet(F4);

struct Feed {
    std::string name;
    std::vector<std::vector<Bytes>> connections;   // the chunks each connection sends, with pauses between
    std::vector<Bytes> frames;
};

void PrintTo(const Feed& c, std::ostream* os) { *os << c.name; }

class SignFeed : public ::testing::TestWithParam<Feed> {};

TEST_P(SignFeed, PlainOutputHoldsExactlyTheGoodFrames) {
    const Feed& feed = GetParam();
    SignProcess sign({"--plain", "--frames", std::to_string(feed.frames.size()), "--listen", "127.0.0.1:0"});
    uint16_t port = sign.listeningPort();
    ASSERT_NE(port, 0) << sign.errText;
    for (const auto& chunks : feed.connections) {
        int s = connectTo(port);
        ASSERT_GE(s, 0);
        for (const Bytes& chunk : chunks) {
            sendBytes(s, chunk);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        close(s);
    }
    ASSERT_EQ(sign.finish(), 0) << sign.errText;

    std::string expected;
    for (const Bytes& f : feed.frames) expected += plainText(f);
    EXPECT_EQ(sign.outText, expected);
    auto isControl = [](char ch) { return static_cast<unsigned char>(ch) < 0x20 && ch != '\n'; };
    EXPECT_EQ(std::count_if(sign.outText.begin(), sign.outText.end(), isControl), 0);
}

const Bytes STRETCHED = join({slice(P4, 0, 60), Bytes{0x55, 0x66, 0x77}, slice(P4, 60, 108)});

INSTANTIATE_TEST_SUITE_P(
    Streams, SignFeed,
    ::testing::Values(Feed{"GarbageSplitAndJoined",
                           {{join({Bytes{'n', 'o', 'i', 's', 'e', 0x0F}, slice(P1, 0, 40)}),
                             join({slice(P1, 40, 108), Bytes{0x1B, 0x1B}, P2, P3}),   // rest of one, two whole
                             join({STRETCHED, slice(P1, 0, 3)}), slice(P1, 3, 80), slice(P1, 80, 108)}},
                           {F1, F2, F3, F1}},
                      Feed{"CloseMidPacketThenNextConnection",
                           {{join({P1, slice(P2, 0, 50)})}, {join({slice(P2, 50, 108), P3}), P4}},
                           {F1, F3, F4}}),
    [](const auto& info) { return info.param.name; });

TEST(SignProgram, EscapeCellIsDrawnAsItsGlyph) {
    SignProcess sign({"--frames", "1", "--listen", "127.0.0.1:0"});
    uint16_t port = sign.listeningPort();
    ASSERT_NE(port, 0) << sign.errText;
    int s = connectTo(port);
    ASSERT_GE(s, 0);
    sendBytes(s, packet(Bytes(100, 0x1B)));
    ASSERT_EQ(sign.finish(), 0) << sign.errText;
    close(s);

    const std::string glyph = cp437ToUtf8(0x1B);
    size_t glyphs = 0;
    for (size_t at = sign.outText.find(glyph); at != std::string::npos; at = sign.outText.find(glyph, at + 1)) ++glyphs;
    EXPECT_GE(glyphs, 100u);
    // Every escape on the output is the simulator's own control sequence.
    size_t strayEscapes = 0;
    for (size_t i = 0; i < sign.outText.size(); ++i)
        strayEscapes += sign.outText[i] == '\x1b' && sign.outText.substr(i + 1, 1) != "[";
    EXPECT_EQ(strayEscapes, 0u);
}

TEST(SignProgram, ShowsAFrameSentByTheLink) {
    SignProcess sign({"--plain", "--frames", "1", "--listen", "127.0.0.1:0"});
    uint16_t port = sign.listeningPort();
    ASSERT_NE(port, 0) << sign.errText;
    DisplayFrame frame;
    std::memset(frame.cells, 0x7E, sizeof frame.cells);   // unseen columns must not show
    Bytes cells;
    for (int r = 0; r < FRAME_ROWS; ++r)
        for (int c = 0; c < VISIBLE_COLUMNS; ++c)
            cells.push_back(frame.cells[r][c] = static_cast<uint8_t>(0xB0 + r * 7 + c));
    TcpLink link;
    link.openLink("127.0.0.1", port);
    waitUntil([&] { return link.state() == LinkState::CONNECTED; }, [&] { link.checkConnection(); });
    ASSERT_EQ(link.state(), LinkState::CONNECTED);
    link.sendFrame(frame);
    ASSERT_EQ(sign.finish(), 0) << sign.errText;
    EXPECT_EQ(sign.outText, plainText(cells));
}

struct StopCase {
    std::string name;
    std::vector<std::string> args;
};

void PrintTo(const StopCase& c, std::ostream* os) { *os << c.name; }

class SignStop : public ::testing::TestWithParam<StopCase> {};

TEST_P(SignStop, InterruptEndsCleanly) {
    std::vector<std::string> args = GetParam().args;
    args.insert(args.end(), {"--listen", "127.0.0.1:0"});
    SignProcess sign(args);
    uint16_t port = sign.listeningPort();
    ASSERT_NE(port, 0) << sign.errText;
    int s = connectTo(port);   // interrupted while a peer is connected
    ASSERT_GE(s, 0);
    sendBytes(s, slice(P1, 0, 30));
    // Interrupted once it has taken the connection and read the bytes.
    ASSERT_TRUE(waitUntil([s] { return readByPeer(s); })) << "the simulator did not read the bytes";
    sign.signal(SIGINT);
    EXPECT_EQ(sign.finish(), 0) << sign.errText;
    close(s);
    if (GetParam().args.empty()) {
        EXPECT_NE(sign.outText.find("\x1b[?25h"), std::string::npos) << "cursor not restored";
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, SignStop, ::testing::Values(StopCase{"Plain", {"--plain"}}, StopCase{"Screen", {}}),
                         [](const auto& info) { return info.param.name; });

struct BadStart {
    std::string name;
    std::vector<std::string> args;   // "BUSY" stands for an address already in use
    std::string message;
};

void PrintTo(const BadStart& c, std::ostream* os) { *os << c.name; }

class SignBadStart : public ::testing::TestWithParam<BadStart> {};

TEST_P(SignBadStart, ExitsWithAMessage) {
    Listener busy;
    ASSERT_GE(busy.listenFd, 0);

    std::vector<std::string> args = GetParam().args;
    for (auto& arg : args)
        if (arg == "BUSY") arg = "127.0.0.1:" + std::to_string(busy.port);
    SignProcess sign(args);
    int code = sign.finish();
    EXPECT_GT(code, 0);
    EXPECT_LT(code, 128) << "ended by a signal";
    EXPECT_NE(sign.errText.find(GetParam().message), std::string::npos) << sign.errText;
    EXPECT_EQ(sign.outText, "");
}

INSTANTIATE_TEST_SUITE_P(Options, SignBadStart,
                         ::testing::Values(BadStart{"UnknownOption", {"--bogus"}, "unknown option '--bogus'"},
                                           BadStart{"MissingValue", {"--plain", "--frames"}, "needs a value"},
                                           BadStart{"ZeroFrames", {"--frames", "0"}, "--frames needs"},
                                           BadStart{"WordForFrames", {"--frames=ten"}, "--frames needs"},
                                           BadStart{"NoPort", {"--listen", "127.0.0.1"}, "HOST:PORT"},
                                           BadStart{"PortTooLarge", {"--listen", "127.0.0.1:65536"}, "port must be"},
                                           BadStart{"PortInUse", {"--plain", "--listen", "BUSY"}, "cannot listen on"},
                                           BadStart{"WebPortTooLarge", {"--web", "70000"}, "port must be"},
                                           BadStart{"WebNoPort", {"--web", "127.0.0.1:"}, "--web needs"},
                                           BadStart{"WebPortInUse",
                                                    {"--plain", "--listen", "127.0.0.1:0", "--web", "BUSY"},
                                                    "cannot serve the web view"}),
                         [](const auto& info) { return info.param.name; });

// A pseudo-terminal stands in for the serial cable: the simulator makes it and
// names the end the game's serial link opens; the game closing and opening
// its end again is taken in stride.
TEST(SignProgram, ShowsFramesSentByASerialLink) {
    SignProcess sign({"--plain", "--frames", "2", "--serial", "pty"});
    const std::string line = sign.firstLine();
    const std::string said = "serial port for the game: ";
    const size_t at = line.find(said);
    ASSERT_NE(at, std::string::npos) << line;
    const std::string path = line.substr(at + said.size(), line.find('\n') - at - said.size());
    DisplayFrame frame{};
    std::string expected;
    for (const Bytes& cells : {F1, F2}) {
        SerialLink link;
        link.setReporter([](const std::string&) {});
        link.openLink(path, {115200, 8, Parity::NONE, 1, FlowControl::NONE});
        ASSERT_EQ(link.state(), LinkState::CONNECTED) << path;
        for (int i = 0; i < 100; ++i) frame.cells[i / 20][i % 20] = cells[static_cast<size_t>(i)];
        link.sendFrame(frame);
        expected += plainText(cells);
        ASSERT_TRUE(sign.waitForOutput(expected.size())) << sign.errText;   // shown before the port closes
        link.closeLink();
    }
    ASSERT_EQ(sign.finish(), 0) << sign.errText;
    EXPECT_EQ(sign.outText, expected);
}

TEST(SignProgram, RefusesBadSerialSettings) {
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--serial", "pty", "--baud", "12345"},
                                               {"--serial", "pty", "--format", "9N1"},
                                               {"--serial", "pty", "--flow", "maybe"},
                                               {"--serial", "/nonexistent/ttyUSB9"}}) {
        SignProcess sign(args);
        EXPECT_NE(sign.finish(), 0) << args.back();
        EXPECT_NE(sign.errText.find(args.back()), std::string::npos) << sign.errText;
    }
}

// One table of rates: each is taken alike by a [SignN] section, by the
// game's serial link (which sets the port to it) and by the simulator's --baud.
TEST(SignProgram, EveryBaudRateIsTakenByTheSettingsTheLinkAndTheSimulator) {
    TempDir dir;
    const std::string ini = dir.file("Settings.ini");
    for (const BaudRate& rate : BAUD_TABLE) {
        const std::string baud = std::to_string(rate.baud);
        writeFile(ini, "[Settings]\nSigns=sections\n[Sign2]\nKind=serial\nDevice=/dev/ttyUSB0\nBaud=" + baud + "\n");
        char* said = nullptr;
        size_t saidSize = 0;
        std::FILE* err = open_memstream(&said, &saidSize);
        const SignSettings signs = loadSignSettings(AppSettings{}, ini, err);
        std::fclose(err);
        const std::string complaint(said, saidSize);
        std::free(said);
        EXPECT_EQ(complaint, "") << baud;
        ASSERT_EQ(signs.more.size(), 1u) << baud;
        EXPECT_EQ(signs.more[0].line.baud, rate.baud);

        const PtyPair port;
        ASSERT_FALSE(port.path.empty());
        SerialLink link;
        std::string linkSaid;
        link.setReporter([&](const std::string& line) { linkSaid += line; });
        link.openLink(port.path, signs.more[0].line);
        ASSERT_EQ(link.state(), LinkState::CONNECTED) << linkSaid;
        termios tio{};
        ASSERT_EQ(tcgetattr(port.master, &tio), 0);   // the master reads the slave's settings
        EXPECT_EQ(cfgetospeed(&tio), rate.code) << baud;
        link.closeLink();

        const PtyPair simulated;
        ASSERT_FALSE(simulated.path.empty());
        SignProcess sign({"--plain", "--serial", simulated.path, "--baud", baud});
        EXPECT_NE(sign.firstLine().find("reading serial port " + simulated.path + " (" + baud + " 8N1"),
                  std::string::npos)
            << sign.errText;
    }
}

}   // namespace
}   // namespace marshdash
