// marshdash-sign: stands in for the LED sign. Accepts the game's connection, cuts the
// stream into frame packets and shows each frame as code page 437 glyphs.

#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "cli/options.h"
#include "cp437/glyphs.h"
#include "sign/frame_feed.h"
#include "sign/serial_input.h"
#include "sign/sign_options.h"
#include "sign/tcp_input.h"
#include "sign/terminal_view.h"
#include "sign/web_view.h"
#include "terminal/address.h"

namespace {

using namespace marshdash;

constexpr const char* PROGRAM = SIGN_PROGRAM_NAME;

volatile sig_atomic_t stopRequested = 0;

void onStopSignal(int) { stopRequested = 1; }

// Waits on the source and hands it what comes until the run is over or a stop
// signal comes; returns the exit status.
int serve(GameSource& source, const SignOptions& options, const sigset_t& waitMask, WebView* web) {
    TerminalView view(options.plain, source.description());
    if (web) view.setWebAddress(web->addressText());
    if (!view.start()) return 1;
    FrameFeed feed(view, web, options.frameLimit, source.gameByFrames());
    while (!feed.over() && !stopRequested) {
        const int handle = source.handle();
        pollfd watched{handle, POLLIN, 0};
        // A look now and then: the rate on the view falls, a port away may be back.
        timespec tick{0, 250 * 1000 * 1000};
        const int r = ppoll(&watched, handle >= 0 ? 1 : 0, options.plain && handle >= 0 ? nullptr : &tick, &waitMask);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            std::fprintf(stderr, "%s: poll failed: %s\n", PROGRAM, std::strerror(errno));
            feed.fail();
        } else if (r == 0) {
            source.idle();
            feed.refresh();
        } else {
            source.ready(feed);
        }
    }
    source.end();
    view.finish();
    return feed.status();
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
    SignOptions options;
    const cli::Parsed parsed = parseSignOptions(argc, argv, options, stdout, stderr);
    if (parsed != cli::Parsed::RUN) return cli::exitStatus(parsed);
    // Set before the web view's threads start, so they never take a stop signal.
    const sigset_t waitMask = stopMask();
    std::unique_ptr<GameSource> source;
    if (!options.serial.device.empty()) {
        auto serial = std::make_unique<SerialInput>();
        if (!serial->open(PROGRAM, options.serial)) return 1;
        source = std::move(serial);
    } else {
        auto tcp = std::make_unique<TcpInput>();
        if (const int status = tcp->listen(PROGRAM, options.listen); status != 0) return status;
        source = std::move(tcp);
    }
    std::unique_ptr<WebView> web;
    if (!options.web.empty() && !(web = startWebView(options.web))) return 1;
    const int status = serve(*source, options, waitMask, web.get());
    web.reset();
    return status;
}
