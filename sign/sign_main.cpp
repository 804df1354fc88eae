// marshdash-sign: stands in for the LED sign. Accepts the game's connection, cuts the
// stream into frame packets and shows each frame as code page 437 glyphs.

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cp437/cp437.h"
#include "cp437/glyphs.h"
#include "sign/packet_reader.h"
#include "sign/serial_input.h"
#include "sign/web_view.h"
#include "terminal/sign_config.h"
#include "terminal/address.h"

namespace {

using namespace marshdash;
using Clock = std::chrono::steady_clock;

constexpr const char* PROGRAM = "marshdash-sign";
// Where the game looks for a sign when its settings say nothing.
const std::string DEFAULT_LISTEN = std::string(DEFAULT_SIGN_HOST) + ":" + std::to_string(DEFAULT_TCP_SIGN_PORT);

struct Options {
    std::string listen = DEFAULT_LISTEN;
    long frameLimit = 0;   // 0 = run until interrupted
    bool plain = false;
    SerialOptions serial;
    std::string web;   // [ADDRESS:]PORT of the web view; empty for none
};

volatile sig_atomic_t stopRequested = 0;

void onStopSignal(int) { stopRequested = 1; }

// Reads the command line into `options`: RUN, or the exit status's cause.
cli::Parsed parseOptions(int argc, char** argv, Options& options) {
    const cli::Program program{PROGRAM,
                               {"[OPTION]..."},
                               "Stands in for the LED sign: shows each frame the game sends as code page 437 glyphs.",
                               ""};
    std::vector<cli::Option> table = {
        cli::text("--listen", "HOST:PORT",
                  std::string("address to accept the game on (default ") + DEFAULT_LISTEN + ")", options.listen),
        cli::text("--web", "[ADDRESS:]PORT", "also show the sign on a web page there (address 127.0.0.1 unless named)",
                  options.web),
        cli::number("--frames", "N", "exit after N good frames", options.frameLimit, 1, LONG_MAX),
        cli::flag("--plain", "print each frame as five lines of text, nothing else", options.plain),
    };
    for (cli::Option& serial : serialOptions(options.serial)) table.push_back(std::move(serial));
    return cli::parse(program, table, argc, argv, nullptr, stdout, stderr);
}

// Resolves HOST:PORT to an IPv4 address; prints why not and returns false on failure.
bool parseListenAddress(const std::string& text, sockaddr_in& out) {
    std::string why;
    if (socketAddressOf(text, out, why)) return true;
    if (why.empty()) why = "--listen needs HOST:PORT, not '" + text + "'";
    std::fprintf(stderr, "%s: %s\n", PROGRAM, why.c_str());
    return false;
}

std::string addressText(const sockaddr_in& address) {
    char host[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &address.sin_addr, host, sizeof host);
    return hostPortText(host, ntohs(address.sin_port));
}

// Writes everything to stdout; false when stdout is gone.
bool writeOut(const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(STDOUT_FILENO, text.data() + done, text.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return false;
        }
    }
    return true;
}

// One row of cells as glyphs; every byte goes through the table, none is written raw.
void appendRow(std::string& out, const uint8_t* cells) {
    for (int c = 0; c < VISIBLE_COLUMNS; ++c) out += cp437ToUtf8(cells[c]);
}

class Screen {
public:
    Screen(bool plain, std::string listenText) : plain_(plain), listenText_(std::move(listenText)) {
        std::memset(cells_, cell::BLANK, sizeof cells_);
    }

    // Shown under the status line; set before start().
    void setWebAddress(const std::string& address) { webLine_ = "\x1b[K\r\nweb view at http://" + address + "/\x1b[K"; }

    bool start() {
        if (plain_) return true;
        return writeOut("\x1b[?25l\x1b[2J") && redraw();
    }

    void finish() {
        if (!plain_) writeOut("\x1b[0m\x1b[?25h\n");
    }

    bool showFrame(const uint8_t* frameCells, uint64_t received, uint64_t skipped) {
        std::memcpy(cells_, frameCells, sizeof cells_);
        frames_ = received;
        skippedBytes_ = skipped;
        if (!plain_) {
            updateRate();
            return redraw();
        }
        std::string out;
        for (int r = 0; r < FRAME_ROWS; ++r) {
            appendRow(out, cells_ + r * VISIBLE_COLUMNS);
            out += '\n';
        }
        return writeOut(out);
    }

    bool setPeer(std::string text, uint64_t skipped) {
        peer_ = std::move(text);
        skippedBytes_ = skipped;
        return plain_ || redraw();
    }

    // Called now and then so the rate falls to zero when frames stop coming.
    bool refresh() {
        if (plain_) return true;
        return !updateRate() || redraw();
    }

private:
    // Recomputes frames per second about once a second; true when it changed.
    bool updateRate() {
        auto now = Clock::now();
        auto elapsed = std::chrono::duration<double>(now - sampleTime_).count();
        if (elapsed < 1.0) return false;
        double rate = static_cast<double>(frames_ - sampleFrames_) / elapsed;
        sampleTime_ = now;
        sampleFrames_ = frames_;
        bool changed = rate != framesPerSecond_;
        framesPerSecond_ = rate;
        return changed;
    }

    bool redraw() {
        std::string out = "\x1b[H";
        for (int r = 0; r < FRAME_ROWS; ++r) {
            out += "\x1b[38;5;208;40m";
            appendRow(out, cells_ + r * VISIBLE_COLUMNS);
            out += "\x1b[0m\x1b[K\r\n";
        }
        char status[256];
        std::snprintf(status, sizeof status, "\x1b[K\r\n%s %s | frames %llu | %.1f fps | skipped %llu bytes\x1b[K",
                      peer_.empty() ? "waiting on" : "peer", peer_.empty() ? listenText_.c_str() : peer_.c_str(),
                      static_cast<unsigned long long>(frames_), framesPerSecond_,
                      static_cast<unsigned long long>(skippedBytes_));
        out += status;
        out += webLine_;
        return writeOut(out);
    }

    bool plain_;
    std::string listenText_;
    std::string webLine_;
    std::string peer_;
    uint8_t cells_[FRAME_CELL_COUNT];
    uint64_t frames_ = 0;
    uint64_t skippedBytes_ = 0;
    Clock::time_point sampleTime_ = Clock::now();
    uint64_t sampleFrames_ = 0;
    double framesPerSecond_ = 0.0;
};

// Accepts one connection at a time and shows its frames until stopped.
// Returns the exit status.
int serve(int listenFd, SerialInput* serial, const Options& options, const std::string& listenText,
          const sigset_t& waitMask, WebView* web) {
    Screen screen(options.plain, listenText);
    if (web) screen.setWebAddress(web->addressText());
    if (!screen.start()) return 1;
    PacketReader reader;
    int connection = -1;
    int status = 0;
    bool done = false;
    uint8_t buffer[4096];
    bool serialGame = false;   // frames have come on the serial line since it was opened

    while (!done && !stopRequested) {
        const int source = serial != nullptr ? serial->handle() : connection >= 0 ? connection : listenFd;
        pollfd watched{source, POLLIN, 0};
        timespec tick{0, 250 * 1000 * 1000};
        int r = ppoll(&watched, source >= 0 ? 1 : 0, options.plain && source >= 0 ? nullptr : &tick, &waitMask);
        if (r < 0) {
            if (errno == EINTR) continue;
            std::fprintf(stderr, "%s: poll failed: %s\n", PROGRAM, std::strerror(errno));
            status = 1;
            break;
        }
        if (r == 0) {
            if (serial != nullptr) serial->lookAgain();
            if (!screen.refresh()) done = true, status = 1;
            continue;
        }
        if (serial == nullptr && connection < 0) {
            sockaddr_in peer{};
            socklen_t len = sizeof peer;
            connection = accept4(listenFd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
            if (connection >= 0 && web) web->setGameConnected(true, reader.resyncs());
            if (connection >= 0 && !screen.setPeer(addressText(peer), reader.bytesSkipped())) done = true, status = 1;
            continue;
        }
        ssize_t n = read(source, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0 && serial != nullptr) {
            reader.endOfStream();
            serial->hungUp();
            if (web && serialGame) web->setGameConnected(false, reader.resyncs());
            serialGame = false;
            continue;
        }
        if (n <= 0) {
            reader.endOfStream();
            close(connection);
            connection = -1;
            if (web) web->setGameConnected(false, reader.resyncs());
            if (!screen.setPeer("", reader.bytesSkipped())) done = true, status = 1;
            continue;
        }
        for (ssize_t i = 0; i < n && !done; ++i) {
            if (!reader.push(buffer[i])) continue;
            if (web && serial != nullptr && !serialGame) {
                // A serial line has no connection: a game is there once its frames come.
                serialGame = true;
                web->setGameConnected(true, reader.resyncs());
            }
            if (web) web->showFrame(reader.cells(), reader.framesReceived(), reader.resyncs());
            if (!screen.showFrame(reader.cells(), reader.framesReceived(), reader.bytesSkipped())) {
                done = true;
                status = 1;
            } else if (options.frameLimit > 0 && reader.framesReceived() >= static_cast<uint64_t>(options.frameLimit)) {
                done = true;
            }
        }
    }
    if (connection >= 0) close(connection);
    screen.finish();
    return status;
}

// SIGINT and SIGTERM are held back except while waiting, so a stop is never
// missed; returns the mask to wait with.
sigset_t stopMask() {
    signal(SIGPIPE, SIG_IGN);
    struct sigaction stop {};
    stop.sa_handler = onStopSignal;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);
    sigset_t blocked, waitMask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGINT);
    sigaddset(&blocked, SIGTERM);
    sigprocmask(SIG_BLOCK, &blocked, &waitMask);
    sigdelset(&waitMask, SIGINT);
    sigdelset(&waitMask, SIGTERM);
    return waitMask;
}

// The web view at "[ADDRESS:]PORT", its page's address on standard error; null when it cannot start.
std::unique_ptr<WebView> startWebView(const std::string& text) {
    sockaddr_in address{};
    std::string why;
    if (!parseWebAddress(text, address, why)) {
        std::fprintf(stderr, "%s: %s\n", PROGRAM, why.c_str());
        return nullptr;
    }
    GlyphBits glyphs = loadConsoleGlyphs();
    if (!glyphs.loaded()) {
        std::fprintf(stderr, "%s: no console font at %s for the web view\n", PROGRAM,
                     consoleFontPath(DEFAULT_GLYPH_HEIGHT));
        return nullptr;
    }
    auto web = std::make_unique<WebView>(std::move(glyphs));
    if (!web->start(address, why)) {
        std::fprintf(stderr, "%s: cannot serve the web view on %s: %s\n", PROGRAM, text.c_str(), why.c_str());
        return nullptr;
    }
    std::fprintf(stderr, "%s: web view at http://%s/\n", PROGRAM, web->addressText().c_str());
    return web;
}

}   // namespace

int main(int argc, char** argv) {
    Options options;
    const cli::Parsed parsed = parseOptions(argc, argv, options);
    if (parsed != cli::Parsed::RUN) return cli::exitStatus(parsed);
    // Set before the web view's threads start, so they never take a stop signal.
    const sigset_t waitMask = stopMask();
    if (!options.serial.device.empty()) {
        SerialInput serial;
        if (!serial.open(PROGRAM, options.serial)) return 1;
        std::unique_ptr<WebView> web;
        if (!options.web.empty() && !(web = startWebView(options.web))) return 1;
        return serve(-1, &serial, options, serial.description(), waitMask, web.get());
    }
    sockaddr_in address{};
    if (!parseListenAddress(options.listen, address)) return cli::EXIT_USAGE;

    int listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int yes = 1;
    if (listenFd < 0 || setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0 ||
        bind(listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(listenFd, 4) != 0) {
        std::fprintf(stderr, "%s: cannot listen on %s: %s\n", PROGRAM, options.listen.c_str(), std::strerror(errno));
        if (listenFd >= 0) close(listenFd);
        return 1;
    }
    socklen_t len = sizeof address;
    getsockname(listenFd, reinterpret_cast<sockaddr*>(&address), &len);
    std::string listenText = addressText(address);

    std::fprintf(stderr, "%s: listening on %s\n", PROGRAM, listenText.c_str());
    std::unique_ptr<WebView> web;
    if (!options.web.empty() && !(web = startWebView(options.web))) {
        close(listenFd);
        return 1;
    }
    int status = serve(listenFd, nullptr, options, listenText, waitMask, web.get());
    web.reset();
    close(listenFd);
    return status;
}
