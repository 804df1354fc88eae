// The simulator's web view seen from plain HTTP clients: what it serves, the
// viewer limit, many viewers at once, and hostile clients.

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "cp437/glyphs.h"
#include "sign/web_view.h"
#include "tests/support/listener.h"
#include "tests/support/packets.h"
#include "tests/support/sign_process.h"
#include "tests/support/wait_until.h"

namespace marshdash {
namespace {

using namespace test;

constexpr int WAIT_MS = 60000;

// The simulator with its web view on free ports.
struct WebSign : SignProcess {
    WebSign() : SignProcess(SIGN_PROGRAM, {"--plain", "--listen", "127.0.0.1:0", "--web", "127.0.0.1:0"}) {
        gamePort = listeningPort();
        webPort = SignProcess::webPort();
    }
    uint16_t gamePort = 0;
    uint16_t webPort = 0;
};

// Sends the whole text; false when the peer stops taking it.
bool sendText(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// One request on a connection of its own; the whole answer up to the close.
std::string ask(uint16_t port, const std::string& request) {
    int fd = connectTo(port);
    if (fd < 0) return "";
    sendText(fd, request);
    std::vector<uint8_t> answer;
    readToEnd(fd, answer, 5000);
    close(fd);
    return std::string(answer.begin(), answer.end());
}

std::string get(uint16_t port, const std::string& path) {
    return ask(port, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
}

std::string statusLine(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }
std::string body(const std::string& answer) {
    auto at = answer.find("\r\n\r\n");
    return at == std::string::npos ? "" : answer.substr(at + 4);
}

// The status code of an answer, or 0 when none came.
int statusOf(const std::string& answer) {
    return answer.rfind("HTTP/1.", 0) == 0 && answer.size() >= 12 ? std::stoi(answer.substr(9, 3)) : 0;
}

// A field of /proc/PID/status in kB ("VmRSS", "VmHWM").
long memoryKb(pid_t pid, const std::string& field) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

// A page following the frame stream, read by the test's own poll loop.
struct Viewer {
    int fd = -1;
    std::string text;
    uint64_t lastFrames = 0;
    size_t framesSeen = 0;   // events whose count moved on
    bool streaming = false;   // an event came

    bool open(uint16_t port) {
        fd = connectTo(port);
        return fd >= 0 && sendText(fd, "GET /stream HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n\r\n");
    }
    ~Viewer() {
        if (fd >= 0) close(fd);
    }
    // Reads what has come and notes the newest frame count; false once closed.
    bool take() {
        char buf[16384];
        ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n == 0) return false;
        if (n < 0) return errno == EAGAIN || errno == EINTR;
        text.append(buf, static_cast<size_t>(n));
        if (text.find("data: ") != std::string::npos) streaming = true;
        for (size_t at; (at = text.find("\"frames\":")) != std::string::npos;) {
            uint64_t frames = std::stoull(text.substr(at + 9));
            if (frames != lastFrames) ++framesSeen;
            lastFrames = frames;
            text.erase(0, at + 9);
        }
        if (text.size() > 4096) text.erase(0, text.size() - 4096);
        return true;
    }
    bool accepted() const { return streaming; }
};

// Reads every viewer until `done` holds or the time is up; whether it held.
template <typename Done>
bool follow(std::vector<Viewer>& viewers, Done done, int timeoutMs = WAIT_MS) {
    auto start = Clock::now();
    while (!done()) {
        if (msSince(start) > timeoutMs) return false;
        std::vector<pollfd> fds;
        for (auto& v : viewers) fds.push_back({v.fd, POLLIN, 0});
        poll(fds.data(), fds.size(), 50);
        for (auto& v : viewers) v.take();
    }
    return true;
}

// Sends `count` frames, one each `gapMs`, from a thread of its own.
struct Game {
    Game(uint16_t port, int count, int gapMs) {
        fd_ = connectTo(port);
        for (int i = 0; i < count; ++i) frames.push_back(cellsFrom(i * 3));
        thread_ = std::thread([this, gapMs] {
            for (const Bytes& f : frames) {
                if (stop_ || fd_ < 0) break;
                sendBytes(fd_, packet(f));
                ++sent;
                std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
            }
        });
    }
    ~Game() {
        stop_ = true;
        thread_.join();
        if (fd_ >= 0) close(fd_);
    }
    std::vector<Bytes> frames;
    std::atomic<int> sent{0};

private:
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(WebView, AddressIsLoopbackUnlessNamed) {
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        uint16_t port;
    };
    for (const Case& c : {Case{"8080", true, "127.0.0.1", 8080}, Case{"0.0.0.0:80", true, "0.0.0.0", 80},
                          Case{"127.0.0.2:0", true, "127.0.0.2", 0}, Case{"70000", false, "", 0},
                          Case{"", false, "", 0}, Case{"127.0.0.1:", false, "", 0}}) {
        sockaddr_in address{};
        std::string why;
        ASSERT_EQ(parseWebAddress(c.text, address, why), c.ok) << c.text << ": " << why;
        if (!c.ok) {
            EXPECT_FALSE(why.empty()) << c.text;
            continue;
        }
        char host[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &address.sin_addr, host, sizeof host);
        EXPECT_STREQ(host, c.host) << c.text;
        EXPECT_EQ(ntohs(address.sin_port), c.port) << c.text;
    }
}

TEST(WebView, ServesItsPageAssetsAndGlyphsAndNothingElse) {
    WebSign sign;
    ASSERT_NE(sign.webPort, 0) << sign.errText;
    struct Case {
        std::string path;
        std::string status;
        std::string type;
    };
    for (const Case& c : {Case{"/", "200", "text/html"}, Case{"/sign.js", "200", "text/javascript"},
                          Case{"/sign.css", "200", "text/css"}, Case{"/glyphs.bin", "200", "application/octet-stream"},
                          Case{"/index.html", "404", ""}, Case{"/../etc/passwd", "404", ""},
                          Case{"/%2e%2e/%2e%2e/etc/passwd", "404", ""}, Case{"/sign.js/../../etc/passwd", "404", ""},
                          Case{"//etc/passwd", "404", ""}, Case{"/glyphs.bin?x=../../etc/passwd", "200", ""}}) {
        std::string answer = get(sign.webPort, c.path);
        EXPECT_NE(statusLine(answer).find(" " + c.status + " "), std::string::npos) << c.path << ": " << answer;
        if (!c.type.empty()) {
            EXPECT_NE(answer.find("Content-Type: " + c.type), std::string::npos) << c.path;
        }
        EXPECT_EQ(answer.find("root:"), std::string::npos) << c.path;
    }
    std::string page = get(sign.webPort, "/");
    EXPECT_NE(page.find("Content-Security-Policy: default-src 'none'"), std::string::npos);
    EXPECT_NE(body(page).find("<script src=\"/sign.js\">"), std::string::npos);
    // A page of another site whose name points at this machine reads nothing.
    for (const char* host : {"evil.example", "evil.example:80", "127.0.0.1.evil.example", "[::2]"}) {
        std::string request = std::string("GET / HTTP/1.1\r\nHost: ") + host + "\r\nConnection: close\r\n\r\n";
        EXPECT_NE(statusLine(ask(sign.webPort, request)).find(" 403 "), std::string::npos) << host;
    }
    for (const char* host : {"localhost", "127.0.0.1", "127.1.2.3:80", "[::1]:8080"}) {
        std::string request = std::string("GET / HTTP/1.1\r\nHost: ") + host + "\r\nConnection: close\r\n\r\n";
        EXPECT_NE(statusLine(ask(sign.webPort, request)).find(" 200 "), std::string::npos) << host;
    }
    // No method but GET reads anything.
    EXPECT_EQ(statusLine(ask(sign.webPort, "DELETE / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")).find(" 200 "),
              std::string::npos);

    // The glyph bits are the console font's, the window's own.
    GlyphBits glyphs = loadConsoleGlyphs();
    ASSERT_TRUE(glyphs.loaded());
    std::string bits = body(get(sign.webPort, "/glyphs.bin"));
    EXPECT_EQ(bits, std::string(glyphs.rows.begin(), glyphs.rows.end()));
}

TEST(WebView, TurnsAwayTheViewerPastTheLimitAndTakesOneWhenASeatFrees) {
    WebSign sign;
    ASSERT_NE(sign.webPort, 0) << sign.errText;
    std::vector<Viewer> viewers(MAX_WEB_VIEWERS);
    for (auto& v : viewers) ASSERT_TRUE(v.open(sign.webPort));
    ASSERT_TRUE(follow(viewers, [&] {
        return std::all_of(viewers.begin(), viewers.end(), [](const Viewer& v) { return v.accepted(); });
    })) << "not every viewer within the limit was served";

    std::string refused = get(sign.webPort, "/stream");
    EXPECT_NE(statusLine(refused).find(" 503 "), std::string::npos) << refused;
    // The page and its assets still load while the stream is full.
    EXPECT_NE(statusLine(get(sign.webPort, "/")).find(" 200 "), std::string::npos);

    close(viewers.back().fd);
    viewers.back().fd = -1;
    viewers.pop_back();
    Viewer next;
    auto start = Clock::now();
    for (;;) {   // the seat frees once the server sees the close
        ASSERT_TRUE(next.open(sign.webPort));
        std::vector<uint8_t> head;
        while (head.size() < 12 && readSome(next.fd, head, 1000)) {
        }
        if (std::string(head.begin(), head.end()).find(" 200 ") != std::string::npos) break;
        close(next.fd);
        ASSERT_LT(msSince(start), WAIT_MS) << "the freed seat was never given out";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

TEST(WebView, TakesOnlyAHeadNamingOneLoopbackHostAsSent) {
    WebSign sign;
    ASSERT_NE(sign.webPort, 0) << sign.errText;
    using namespace std::string_literals;
    struct Case {
        std::string head;   // after the request line, up to the blank line
        int status;
    };
    for (const Case& c : {
             // Two Host lines: neither is taken, whichever comes first.
             Case{"Host: 127.0.0.1\r\nHost: evil.example\r\n", 400},
             Case{"Host: evil.example\r\nHost: 127.0.0.1\r\n", 400},
             Case{"Host: localhost\r\nhost: localhost\r\n", 400},
             // A zero byte after a loopback name, which a reader of C strings stops at.
             Case{"Host: localhost\0.evil.example\r\n"s, 400},
             Case{"Host: 127.0.0.1\0\r\n"s, 400},
             Case{"X: y\0\r\nHost: 127.0.0.1\r\n"s, 400},
             // The IPv6 loopback with more after it than a port.
             Case{"Host: [::1]evil.example\r\n", 403},
             Case{"Host: [::1].evil.example:80\r\n", 403},
             Case{"Host: [::1]:80.evil.example\r\n", 403},
             Case{"Host: localhost:\r\n", 403},
             Case{"Host: 127.0.0.1:99999\r\n", 403},
             // A line ended by a bare LF (or CR): once read as no Host at all.
             Case{"Host: evil.example\n", 400},
             Case{"Host: 127.0.0.1\n", 400},
             Case{"X: y\nHost: 127.0.0.1\r\n", 400},
             Case{"Host: 127.0.0.1\rX: y\r\n", 400},
             Case{"X: y\rHost: evil.example\r\nHost: 127.0.0.1\r\n", 400},
             Case{"User-Agent: x\rHost: evil.example\r\n", 400},
             // No Host, or an empty one; blanks or a fold around it.
             Case{"", 400},
             Case{"Host:\r\n", 400},
             Case{"Host:  127.0.0.1\r\n", 400},
             Case{"Host: 127.0.0.1\r\n evil.example\r\n", 400},
             // What a browser sends, with or without a port.
             Case{"Host: 127.0.0.1\r\n", 200},
             Case{"Host: localhost:2080\r\n", 200},
             Case{"Host: [::1]\r\n", 200},
             Case{"Host: [::1]:8080\r\nAccept: */*\r\nX-Empty:\r\n", 200},
         }) {
        for (const char* version : {"HTTP/1.1", "HTTP/1.0"}) {
            std::string request = "GET / "s + version + "\r\n" + c.head + "\r\n";
            EXPECT_EQ(statusOf(ask(sign.webPort, request)), c.status) << version << " " << c.head;
        }
    }
}

TEST(WebView, AHugeHeaderBlockIsRefusedAndCostsTheSignNoMemory) {
    WebSign sign;
    ASSERT_NE(sign.webPort, 0) << sign.errText;
    // Two million header lines, 29 MB: three times, each answered with a refusal.
    std::string block = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (int i = 0; i < 2000000; ++i) block += "X-" + std::to_string(1000000 + i) + ": v\r\n";
    block += "\r\n";
    const long before = memoryKb(sign.pid(), "VmRSS");
    ASSERT_GT(before, 0);
    for (int i = 0; i < 3; ++i) {
        const int status = statusOf(ask(sign.webPort, block));
        EXPECT_GE(status, 400) << "request " << i;
        EXPECT_LT(status, 500) << "request " << i;
    }
    // Also just past the caps: one line too many, one byte too long.
    std::string lines = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    for (size_t i = 1; i < MAX_WEB_HEADER_LINES; ++i) lines += "X-" + std::to_string(i) + ": v\r\n";
    EXPECT_EQ(statusOf(ask(sign.webPort, lines + "\r\n")), 200);
    EXPECT_EQ(statusOf(ask(sign.webPort, lines + "X: v\r\n\r\n")), 431);
    std::string big = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX: " + std::string(MAX_WEB_REQUEST_HEAD, 'b') + "\r\n\r\n";
    EXPECT_EQ(statusOf(ask(sign.webPort, big)), 431);
    EXPECT_EQ(statusOf(get(sign.webPort, "/")), 200);

    constexpr long FEW_MB_KB = 4 * 1024;
    EXPECT_LT(memoryKb(sign.pid(), "VmHWM") - before, FEW_MB_KB) << "the peak grew past a few MB";
    EXPECT_LT(memoryKb(sign.pid(), "VmRSS") - before, FEW_MB_KB) << "memory was kept";
}

// Connections that keep the server waiting: each sends one byte of a request
// head every `gapMs`, from a thread of their own, so none ever goes idle.
struct Tricklers {
    Tricklers(uint16_t port, int count, int gapMs) {
        for (int i = 0; i < count; ++i) {
            int fd = connectTo(port);
            if (fd >= 0) fds.push_back(fd);
        }
        thread_ = std::thread([this, gapMs] {
            const std::string head = "GET / HTTP/1.1\r\nX-Slow: " + std::string(4000, 's');
            for (size_t at = 0; !stop_ && at < head.size(); ++at) {
                for (int fd : fds) send(fd, head.data() + at, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                waitUntil([this] { return stop_.load(); }, gapMs);   // the gap, or the end
            }
        });
    }
    ~Tricklers() {
        stop_ = true;
        thread_.join();
        for (int fd : fds) close(fd);
    }
    std::vector<int> fds;

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

TEST(WebView, ThePageAndTwoHundredViewersAreAnsweredWhileFiveHundredConnectionsStall) {
    WebSign sign;
    ASSERT_NE(sign.webPort, 0) << sign.errText;
    Tricklers stalled(sign.webPort, 500, 500);
    ASSERT_EQ(stalled.fds.size(), 500u);
    EXPECT_EQ(statusOf(get(sign.webPort, "/")), 200) << "the page did not answer";

    // Two hundred viewers at once: each gets the stream or is turned away, none left waiting.
    std::vector<Viewer> viewers(200);
    for (auto& v : viewers) ASSERT_TRUE(v.open(sign.webPort));
    std::map<int, int> answers;   // status -> viewers
    std::vector<bool> answered(viewers.size(), false);
    auto start = Clock::now();
    while (std::find(answered.begin(), answered.end(), false) != answered.end() && msSince(start) < WAIT_MS) {
        std::vector<pollfd> fds;
        for (auto& v : viewers) fds.push_back({v.fd, POLLIN, 0});
        poll(fds.data(), fds.size(), 100);
        for (size_t i = 0; i < viewers.size(); ++i) {
            if (answered[i] || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            std::vector<uint8_t> head;
            readSome(viewers[i].fd, head, 0);
            answered[i] = true;
            ++answers[statusOf(std::string(head.begin(), head.end()))];
        }
    }
    EXPECT_EQ(answers[200], MAX_WEB_VIEWERS);
    EXPECT_EQ(answers[503], 200 - MAX_WEB_VIEWERS) << "0: " << answers[0];
    EXPECT_EQ(statusOf(get(sign.webPort, "/")), 200) << "the page did not answer with the stream full";
}

TEST(WebView, FiftyViewersEachFollowWhileTheTerminalShowsEveryFrame) {
    WebSign sign;
    ASSERT_NE(sign.webPort, 0) << sign.errText;
    std::vector<Viewer> viewers(50);
    for (auto& v : viewers) ASSERT_TRUE(v.open(sign.webPort));
    ASSERT_TRUE(follow(viewers, [&] {
        return std::all_of(viewers.begin(), viewers.end(), [](const Viewer& v) { return v.accepted(); });
    }));

    constexpr int FRAMES = 120;
    Game game(sign.gamePort, FRAMES, 30);
    // Halfway through, every viewer is following, not waiting for the end.
    ASSERT_TRUE(follow(viewers, [&] {
        return game.sent >= FRAMES / 2 && std::all_of(viewers.begin(), viewers.end(), [&](const Viewer& v) {
                   return v.lastFrames + 20 >= static_cast<uint64_t>(game.sent.load()) && v.framesSeen >= 2;
               });
    })) << "a viewer fell behind";
    ASSERT_TRUE(follow(viewers, [&] {
        sign.collectOutput();
        return std::all_of(viewers.begin(), viewers.end(), [](const Viewer& v) { return v.lastFrames == FRAMES; });
    })) << "a viewer never got the last frame";

    sign.signal(SIGINT);
    ASSERT_EQ(sign.finish(), 0) << sign.errText;
    std::string expected;
    for (const Bytes& f : game.frames) expected += plainText(f);
    EXPECT_EQ(sign.outText, expected) << "the terminal view lost or doubled frames";
}

TEST(WebView, HostileClientsNeitherStopTheSignNorTheOtherViewers) {
    WebSign sign;
    ASSERT_NE(sign.webPort, 0) << sign.errText;
    struct Hostile {
        std::string request;
        bool refused;   // false: answering it is fine too, as long as nothing else suffers
    };
    std::string manyHeaders = "GET / HTTP/1.1\r\n";
    for (int i = 0; i < 20000; ++i) manyHeaders += "X-" + std::to_string(i) + ": v\r\n";
    const std::vector<Hostile> hostile = {
        {std::string("\x00\xff\xfe garbage\r\n\r\n", 15), true},
        {"GET\r\n\r\n", true},
        {"GET / HTTP/9.9\r\n\r\n", true},
        {"GET /" + std::string(200000, 'a') + " HTTP/1.1\r\n\r\n", true},
        {"GET / HTTP/1.1\r\nX-Big: " + std::string(1 << 20, 'b') + "\r\n\r\n", true},
        {manyHeaders + "\r\n", false},
        {"POST / HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\nxx", true},
        {"GET /stream HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\nZZZ\r\n", false},
    };
    std::vector<int> held;
    // Half-open: a request that never ends, and one that never starts.
    for (const std::string& partial : {std::string("GET /stream HTTP/1.1\r\nHost: x\r\n"), std::string()}) {
        held.push_back(connectTo(sign.webPort));
        sendText(held.back(), partial);
    }
    // A viewer that never reads, with the smallest buffer it can get.
    int stalled = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int tiny = 1;
    setsockopt(stalled, SOL_SOCKET, SO_RCVBUF, &tiny, sizeof tiny);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(sign.webPort);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(stalled, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    sendText(stalled, "GET /stream HTTP/1.1\r\nHost: x\r\n\r\n");
    held.push_back(stalled);

    std::vector<Viewer> viewers(1);
    ASSERT_TRUE(viewers[0].open(sign.webPort));
    constexpr int FRAMES = 150;
    Game game(sign.gamePort, FRAMES, 10);
    for (const Hostile& h : hostile) {
        int fd = connectTo(sign.webPort);
        ASSERT_GE(fd, 0);
        sendText(fd, h.request);   // may be cut off: the server can drop it part way
        std::vector<uint8_t> answer;   // up to the status line: a stream never ends
        auto start = Clock::now();
        while (std::find(answer.begin(), answer.end(), '\n') == answer.end() && msSince(start) < 5000 &&
               readSome(fd, answer, 100)) {
        }
        if (h.refused) {
            EXPECT_EQ(statusLine(std::string(answer.begin(), answer.end())).find(" 200 "), std::string::npos)
                << h.request.substr(0, 40);
        }
        close(fd);
        sign.collectOutput();
    }
    ASSERT_TRUE(follow(viewers, [&] { return viewers[0].lastFrames == FRAMES; }))
        << "the good viewer stopped getting frames";
    EXPECT_NE(statusLine(get(sign.webPort, "/")).find(" 200 "), std::string::npos);

    sign.signal(SIGINT);
    ASSERT_EQ(sign.finish(), 0) << sign.errText;
    std::string expected;
    for (const Bytes& f : game.frames) expected += plainText(f);
    EXPECT_EQ(sign.outText, expected);
    for (int fd : held) close(fd);
}

}   // namespace
}   // namespace marshdash
