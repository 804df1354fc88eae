#include "sign/web_view.h"

#include <arpa/inet.h>
#include <httplib.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "sign/web_page.h"
#include "terminal/address.h"

namespace marshdash {

namespace {

// Threads for the streams at their limit and a few more for the page, the
// glyphs and the answer to a viewer turned away.
constexpr size_t SERVER_THREADS = MAX_WEB_VIEWERS + 8;
// A stream with nothing new says so this often, so a page that went away is noticed.
constexpr auto IDLE_EVENT = std::chrono::seconds(1);
constexpr time_t IO_TIMEOUT_SECONDS = 2;
// No request here carries a body.
constexpr size_t MAX_BODY = 1024;

const httplib::Headers SAFE_HEADERS = {
    {"Cache-Control", "no-store"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},
    {"X-Frame-Options", "DENY"},
    {"Content-Security-Policy",
     "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; img-src 'self' blob:; "
     "base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
};

bool isLoopback(const in_addr& address) { return (ntohl(address.s_addr) >> 24) == 127; }

// Whether a Host header names this machine's loopback: a page of another site
// whose name was made to point at 127.0.0.1 does not.
bool namesLoopback(const std::string& hostHeader) {
    if (hostHeader.empty()) return true;   // not a browser: browsers always send one
    std::string name = hostHeader;
    if (name.front() == '[') return name.rfind("[::1]", 0) == 0;
    if (auto colon = name.rfind(':'); colon != std::string::npos) name.erase(colon);
    in_addr address{};
    return name == "localhost" || (parseIPv4(name.c_str(), address) && isLoopback(address));
}

}   // namespace

bool parseWebAddress(const std::string& text, sockaddr_in& out, std::string& why) {
    const std::string full = text.find(':') == std::string::npos ? "127.0.0.1:" + text : text;
    if (socketAddressOf(full, out, why)) return true;
    if (why.empty()) why = "--web needs [ADDRESS:]PORT, not '" + text + "'";
    return false;
}

std::string streamEvent(const SignSnapshot& snapshot) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string cells;
    cells.reserve(FRAME_CELL_COUNT * 2);
    for (uint8_t cell : snapshot.cells) {
        cells += HEX[cell >> 4];
        cells += HEX[cell & 0x0F];
    }
    return "data: {\"sequence\":" + std::to_string(snapshot.sequence) +
           ",\"frames\":" + std::to_string(snapshot.frames) + ",\"resyncs\":" + std::to_string(snapshot.resyncs) +
           ",\"game\":" + (snapshot.gameConnected ? "true" : "false") + ",\"cells\":\"" + cells + "\"}\n\n";
}

WebView::WebView(GlyphBits glyphs) : glyphs_(std::move(glyphs)), server_(std::make_unique<httplib::Server>()) {}

WebView::~WebView() { stop(); }

bool WebView::start(const sockaddr_in& address, std::string& why) {
    char host[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &address.sin_addr, host, sizeof host);
    httplib::Server& server = *server_;
    server.new_task_queue = [] { return new httplib::ThreadPool(SERVER_THREADS); };
    server.set_read_timeout(IO_TIMEOUT_SECONDS, 0);
    server.set_write_timeout(IO_TIMEOUT_SECONDS, 0);
    server.set_keep_alive_timeout(IO_TIMEOUT_SECONDS);
    server.set_payload_max_length(MAX_BODY);
    server.set_tcp_nodelay(true);
    server.set_default_headers(SAFE_HEADERS);
    addRoutes();
    if (isLoopback(address.sin_addr)) {
        server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
            if (namesLoopback(req.get_header_value("Host"))) return httplib::Server::HandlerResponse::Unhandled;
            res.status = 403;
            res.set_content("403 only for pages of this machine\n", "text/plain; charset=utf-8");
            return httplib::Server::HandlerResponse::Handled;
        });
    }

    int port = ntohs(address.sin_port);
    errno = 0;
    if (port == 0) {
        port = server.bind_to_any_port(host);
    } else if (!server.bind_to_port(host, port)) {
        port = -1;
    }
    if (port <= 0) {
        why = errno != 0 ? std::strerror(errno) : "cannot bind";
        return false;
    }
    addressText_ = hostPortText(host, static_cast<uint16_t>(port));
    serverThread_ = std::thread([&server] { server.listen_after_bind(); });
    return true;
}

void WebView::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    server_->stop();
    if (serverThread_.joinable()) serverThread_.join();
}

void WebView::showFrame(const uint8_t* cells, uint64_t frames, uint64_t resyncs) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::memcpy(current_.cells, cells, sizeof current_.cells);
        current_.frames = frames;
        current_.resyncs = resyncs;
        current_.gameConnected = true;
        ++current_.sequence;
    }
    changed_.notify_all();
}

void WebView::setGameConnected(bool connected, uint64_t resyncs) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        current_.gameConnected = connected;
        current_.resyncs = resyncs;
        ++current_.sequence;
    }
    changed_.notify_all();
}

bool WebView::nextSnapshot(SignSnapshot& into, uint64_t seen) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (!changed_.wait_for(lock, IDLE_EVENT, [&] { return stopping_ || current_.sequence != seen; })) return false;
    if (stopping_) return false;
    into = current_;
    return true;
}

void WebView::addRoutes() {
    httplib::Server& server = *server_;
    server.Get("/", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(webPageHtml()), "text/html; charset=utf-8");
    });
    server.Get("/sign.js", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(webPageScript()), "text/javascript; charset=utf-8");
    });
    server.Get("/sign.css", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(std::string(webPageStyle()), "text/css; charset=utf-8");
    });
    server.Get("/glyphs.bin", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(reinterpret_cast<const char*>(glyphs_.rows.data()), glyphs_.rows.size(),
                        "application/octet-stream");
    });
    server.Get("/stream", [this](const httplib::Request&, httplib::Response& res) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_ || viewers_ >= MAX_WEB_VIEWERS) {
                res.status = 503;
                res.set_header("Retry-After", "5");
                res.set_content("The sign has as many viewers as it serves; try again later.\n",
                                "text/plain; charset=utf-8");
                return;
            }
            ++viewers_;
        }
        // The first call sends the retry delay and the sign as it is; later calls
        // send the newest snapshot, skipping any the viewer was too slow for.
        res.set_chunked_content_provider(
            "text/event-stream",
            [this, seen = ~uint64_t{0}, first = true](size_t, httplib::DataSink& sink) mutable {
                std::string out = first ? "retry: 1000\n\n" : "";
                first = false;
                SignSnapshot snapshot;
                if (nextSnapshot(snapshot, seen)) {
                    seen = snapshot.sequence;
                    out += streamEvent(snapshot);
                } else {
                    std::lock_guard<std::mutex> lock(mutex_);
                    if (stopping_) return false;
                    out += ": idle\n\n";
                }
                return sink.write(out.data(), out.size());
            },
            [this](bool) {
                std::lock_guard<std::mutex> lock(mutex_);
                --viewers_;
            });
    });
    server.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.body.empty())
            res.set_content(std::to_string(res.status) + (res.status == 404 ? " not found\n" : " refused\n"),
                            "text/plain; charset=utf-8");
    });
    server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        res.status = 500;
        res.set_content("500 Internal Server Error\n", "text/plain; charset=utf-8");
    });
}

}   // namespace marshdash
