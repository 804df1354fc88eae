#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cp437/glyphs.h"
#include "terminal/matrix_link.h"
#include "tests/support/frames.h"
#include "tests/support/listener.h"
#include "tests/support/names.h"
#include "tests/support/processes.h"
#include "tests/support/quiet_link.h"
#include "tests/support/wait_until.h"

namespace marshdash {
namespace {

using namespace test;
using QuietMatrix = Quiet<MatrixLink>;

// A frame server's socket on 127.0.0.1 at a free port.
struct UdpServer {
    int fd = -1;
    uint16_t port = 0;
    UdpServer() {
        fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0) {
            port = ntohs(a.sin_port);
        }
    }
    ~UdpServer() { close(fd); }
    UdpServer(const UdpServer&) = delete;
    UdpServer& operator=(const UdpServer&) = delete;
    // The next datagram, or an empty one when none comes in time.
    Bytes receive(int timeoutMs = 2000) const {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) != 1) return {};
        Bytes bytes(70000);
        const ssize_t n = recv(fd, bytes.data(), bytes.size(), 0);
        bytes.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return bytes;
    }
};

// A datagram read back the way a frame server reads it.
struct Picture {
    bool ok = false;
    int width = 0, height = 0, x = 0, y = 0, layer = 0;
    Bytes rgb;
};

Picture decode(const Bytes& datagram) {
    Picture p;
    const std::string text(datagram.begin(), datagram.end());
    int consumed = 0;
    if (std::sscanf(text.c_str(), "P6\n%d %d\n#FT: %d %d %d\n255\n%n", &p.width, &p.height, &p.x, &p.y, &p.layer,
                    &consumed) != 5 ||
        consumed == 0) {
        return p;
    }
    p.rgb.assign(datagram.begin() + consumed, datagram.end());
    p.ok = p.rgb.size() == static_cast<size_t>(p.width) * static_cast<size_t>(p.height) * 3;
    return p;
}

// Every pixel of the picture against the glyphs of the frame's cells.
std::string comparePixels(const Picture& p, const DisplayFrame& frame, const GlyphBits& glyphs, uint32_t colour) {
    for (int py = 0; py < p.height; ++py) {
        for (int px = 0; px < p.width; ++px) {
            const uint8_t byte = frame.cells[py / glyphs.height][px / GLYPH_WIDTH];
            const bool lit = glyphs.lit(byte, px % GLYPH_WIDTH, py % glyphs.height);
            const uint32_t want = lit ? colour : 0;
            const size_t at = (static_cast<size_t>(py) * static_cast<size_t>(p.width) + static_cast<size_t>(px)) * 3;
            const uint32_t got =
                static_cast<uint32_t>(p.rgb[at]) << 16 | static_cast<uint32_t>(p.rgb[at + 1]) << 8 | p.rgb[at + 2];
            if (got != want) {
                char why[96];
                std::snprintf(why, sizeof why, "pixel %d,%d of byte 0x%02X is %06X, not %06X", px, py, byte, got, want);
                return why;
            }
        }
    }
    return "";
}

TEST(MatrixLink, EachFrameIsOneDatagramOfItsGlyphsInTheColourAndPlace) {
    const struct {
        int glyphHeight;
        MatrixPlacement placement;
    } cases[] = {
        {16, {0xFFA000, 16, 0, 0, 0}},
        {16, {0x12AB34, 16, 7, 3, 2}},
        {9, {0x0000FF, 9, 150, 40, 15}},
    };
    for (const auto& c : cases) {
        const GlyphBits glyphs = loadConsoleGlyphs(c.glyphHeight);
        if (!glyphs.loaded()) GTEST_SKIP() << "no console font " << consoleFontPath(c.glyphHeight);
        UdpServer server;
        ASSERT_NE(server.port, 0);
        QuietMatrix q;
        q.link.openLink("127.0.0.1", server.port, c.placement);
        ASSERT_EQ(q.link.state(), LinkState::CONNECTED);
        // Two frames: every byte value in turn, and the same one again (sent anew).
        for (const DisplayFrame& frame : {countingFrame(0, 0xFF), countingFrame(100, 0xFF), countingFrame(100, 0)}) {
            q.link.sendFrame(frame);
            const Picture p = decode(server.receive());
            ASSERT_TRUE(p.ok) << c.glyphHeight;
            EXPECT_EQ(p.width, 160);
            EXPECT_EQ(p.height, 5 * c.glyphHeight);
            EXPECT_EQ(p.x, c.placement.x);
            EXPECT_EQ(p.y, c.placement.y);
            EXPECT_EQ(p.layer, c.placement.layer);
            EXPECT_EQ(comparePixels(p, frame, glyphs, c.placement.colour), "") << c.glyphHeight;
        }
        EXPECT_EQ(q.lines,
                  std::vector<std::string>{"sign matrix 127.0.0.1:" + std::to_string(server.port) + " connected"});
    }
}

// UDP has no answer: a server that is not there leaves the link connected,
// quiet and quick, and one that comes up gets the next frame.
TEST(MatrixLink, AMissingServerCostsNothing) {
    uint16_t port = 0;
    {
        UdpServer gone;
        port = gone.port;
    }
    const LocalNames names;
    QuietMatrix q;
    q.link.openLink("localhost", port, {});   // the look-up runs in the background
    ASSERT_TRUE(q.reach(LinkState::CONNECTED, 10000));
    for (int i = 0; i < 50; ++i) q.link.sendFrame(countingFrame(i, 0));
    EXPECT_EQ(q.link.state(), LinkState::CONNECTED);
    EXPECT_EQ(q.lines, std::vector<std::string>{"sign matrix localhost:" + std::to_string(port) + " connected"});
}

// Nothing to draw with: given up for good, said once, and never "retrying".
TEST(MatrixLink, AGlyphHeightWithNoFontSaysSoAndIsGivenUp) {
    UdpServer server;
    QuietMatrix q;
    q.link.openLink("127.0.0.1", server.port, {0xFFFFFF, 12, 0, 0, 0});
    q.link.sendFrame(countingFrame(0, 0));
    EXPECT_EQ(q.link.state(), LinkState::GIVEN_UP);
    EXPECT_TRUE(q.link.isOpen());
    ASSERT_EQ(q.lines.size(), 1u);
    EXPECT_EQ(q.lines[0].rfind("sign matrix 127.0.0.1:" + std::to_string(server.port) + " has no 8 x 12 glyphs", 0),
              0u);
    EXPECT_EQ(q.lines[0].find("retrying"), std::string::npos) << q.lines[0];
    EXPECT_TRUE(server.receive(200).empty());
}

// A first attempt that fails is tried again, and the sign gets frames once
// it can be reached: a name the name server answers only later, then a
// socket refused while the process has no descriptor left (in a child,
// whose descriptors can run out without harm to the test).
TEST(MatrixLink, AFirstAttemptThatFailsIsTriedAgainUntilItConnects) {
    if (!loadConsoleGlyphs(MatrixPlacement{}.glyphHeight).loaded()) GTEST_SKIP() << "no console font";
    UdpServer server;
    const ChildSaid child = runChild([&](int said) {
        LocalNames names;
        QuietMatrix q;
        q.link.openLink("sign.test", server.port, {});
        bool ok = q.reach(LinkState::RETRYING, 10000);
        const rlimit few{64, 64};
        std::vector<int> filler;
        if (setrlimit(RLIMIT_NOFILE, &few) != 0) return 2;
        for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) filler.push_back(fd);
        names.add("sign.test", "127.0.0.1");
        waitUntil([&] { return q.lines.size() >= 2; }, [&] { q.link.checkConnection(); }, 10000);
        ok = ok && q.link.state() == LinkState::RETRYING;
        for (int fd : filler) close(fd);
        ok = ok && q.reach(LinkState::CONNECTED, 10000);
        q.link.sendFrame(countingFrame(0, 0));
        std::string lines;
        for (const std::string& line : q.lines) lines += line + "\n";
        (void)!write(said, lines.data(), lines.size());
        return ok ? 0 : 1;
    });
    EXPECT_EQ(child.status, 0) << child.text;
    const std::string sign = "sign matrix sign.test:" + std::to_string(server.port);
    EXPECT_EQ(child.text, sign + " not found (" + gai_strerror(EAI_NONAME) + "); retrying\n" + sign + " cannot send (" +
                              errorText(EMFILE) + "); retrying\n" + sign + " connected\n");
    EXPECT_TRUE(decode(server.receive()).ok);
}

}   // namespace
}   // namespace marshdash
