#include "sign/web_view.h"

#include <arpa/inet.h>
#include <microhttpd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "sign/web_page.h"
#include "terminal/address.h"

namespace marshdash {

namespace {

// A stream with nothing new says so about this often, so a page that went away is noticed.
constexpr auto IDLE_EVENT = std::chrono::seconds(1);
// The most a stream is handed to fill at once; one event is a few hundred bytes.
constexpr size_t STREAM_BLOCK = 1024;

constexpr std::pair<const char*, const char*> SAFE_HEADERS[] = {
    {"Cache-Control", "no-store"},
    {"X-Content-Type-Options", "nosniff"},
    {"Referrer-Policy", "no-referrer"},
    {"X-Frame-Options", "DENY"},
    {"Content-Security-Policy",
     "default-src 'none'; script-src 'self'; style-src 'self'; connect-src 'self'; img-src 'self' blob:; "
     "base-uri 'none'; form-action 'none'; frame-ancestors 'none'"},
};

constexpr const char* PLAIN_TEXT = "text/plain; charset=utf-8";

bool isLoopback(const in_addr& address) { return (ntohl(address.s_addr) >> 24) == 127; }

bool sameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A port after a host's colon: one to five digits, at most 65535.
bool isPort(std::string_view text) {
    if (text.empty() || text.size() > 5) return false;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value <= 65535;
}

// A Host value of visible ASCII only: no blank, no control byte, no zero byte.
bool isCleanHost(std::string_view host) {
    return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) { return c > ' ' && c < 0x7F; });
}

// Whether a clean Host value names this machine's loopback, with at most a
// port after it: a page of another site whose name was made to point at
// 127.0.0.1 does not.
bool namesLoopback(std::string_view host) {
    constexpr std::string_view IPV6_LOOPBACK = "[::1]";
    if (host.front() == '[') {
        if (host.substr(0, IPV6_LOOPBACK.size()) != IPV6_LOOPBACK) return false;
        host.remove_prefix(IPV6_LOOPBACK.size());
        return host.empty() || (host.front() == ':' && isPort(host.substr(1)));
    }
    std::string_view name = host;
    if (auto colon = host.rfind(':'); colon != std::string_view::npos) {
        if (!isPort(host.substr(colon + 1))) return false;
        name = host.substr(0, colon);
    }
    in_addr address{};
    return sameWord(name, "localhost") || (parseIPv4(std::string(name).c_str(), address) && isLoopback(address));
}

// What a request is given: a route, or a refusal with its status and text.
enum class WebRoute { Page, Style, Script, Glyphs, Stream, Refused };
struct WebAnswer {
    WebRoute route = WebRoute::Refused;
    unsigned status = 200;
    const char* text = "";
};
WebAnswer refusal(unsigned status, const char* text) { return {WebRoute::Refused, status, text}; }

struct WebHeader {
    std::string_view name;
    std::string_view value;
};

// A request as the server read it, each piece where it lies in the bytes read:
// its line, its header lines, and how many bytes its head took.
struct WebRequest {
    std::string_view method;
    std::string_view path;   // decoded, without the query
    size_t targetSize = 0;   // the target as sent, query and escapes and all
    std::string_view version;
    std::vector<WebHeader> headers;
    size_t headSize = 0;
};

// Whether the head's pieces lie where "METHOD TARGET VERSION", then "Name: value"
// per line, each line ended by CR LF, would put them in the bytes read. The
// server reads the head in place, so a piece anywhere else means bytes that the
// reading dropped or took otherwise: a zero byte (which ends a value early), a
// line ended by a bare LF or CR, a folded line, blanks around a value; nor may a
// piece hold a control byte that ends a line elsewhere. Such a
// head is not taken: another reader of the same bytes could see another host.
bool readAsSent(const WebRequest& request) {
    // A CR, LF or other control byte left inside a piece is a line end to another reader.
    const auto plain = [](std::string_view piece) {
        return std::none_of(piece.begin(), piece.end(),
                            [](char c) { return (c >= 0 && c < ' ' && c != '\t') || c == 0x7F; });
    };
    if (!plain(request.method) || !plain(request.version)) return false;
    const uintptr_t base = reinterpret_cast<uintptr_t>(request.method.data());
    const auto offset = [base](std::string_view piece) { return reinterpret_cast<uintptr_t>(piece.data()) - base; };
    uintptr_t at = request.method.size() + 1;
    if (offset(request.path) != at) return false;
    at += request.targetSize + 1;
    if (offset(request.version) != at) return false;
    at += request.version.size() + 2;
    for (const WebHeader& header : request.headers) {
        if (offset(header.name) != at || !plain(header.name) || !plain(header.value)) return false;
        at += header.name.size() + (header.value.empty() ? 1 : 2);
        if (offset(header.value) != at) return false;
        at += header.value.size() + 2;
    }
    return at + 2 == request.headSize;
}

// Every request names one host, once, in a head read as sent; when
// `loopbackOnly`, a loopback host.
WebAnswer webAnswer(const WebRequest& request, bool loopbackOnly) {
    if (request.headers.size() > MAX_WEB_HEADER_LINES) return refusal(431, "431 too many header lines\n");
    if (!readAsSent(request)) return refusal(400, "400 a malformed request head\n");
    size_t hosts = 0;
    std::string_view host;
    for (const WebHeader& header : request.headers) {
        if (!sameWord(header.name, "Host")) continue;
        ++hosts;
        host = header.value;
    }
    if (hosts != 1 || !isCleanHost(host)) return refusal(400, "400 a request names its host, once\n");
    if (loopbackOnly && !namesLoopback(host)) return refusal(403, "403 only for pages of this machine\n");

    static constexpr std::pair<std::string_view, WebRoute> ROUTES[] = {
        {"/", WebRoute::Page},          {"/sign.css", WebRoute::Style},
        {"/sign.js", WebRoute::Script}, {"/glyphs.bin", WebRoute::Glyphs},
        {"/stream", WebRoute::Stream},
    };
    const auto* found =
        std::find_if(std::begin(ROUTES), std::end(ROUTES), [&](const auto& r) { return r.first == request.path; });
    if (found == std::end(ROUTES)) return refusal(404, "404 not found\n");
    if (request.method != "GET" && (request.method != "HEAD" || found->second == WebRoute::Stream))
        return refusal(405, "405 only GET here\n");
    return {found->second, 200, ""};
}

void addHeaders(MHD_Response* response, const char* type) {
    for (const auto& [name, value] : SAFE_HEADERS) MHD_add_response_header(response, name, value);
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, type);
}

MHD_Response* fixedResponse(std::string_view body, const char* type) {
    MHD_Response* response =
        MHD_create_response_from_buffer(body.size(), const_cast<char*>(body.data()), MHD_RESPMEM_PERSISTENT);
    if (response != nullptr) addHeaders(response, type);
    return response;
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

// One page following the stream: what it has seen and what is still to send.
struct WebViewStream {
    WebView* view = nullptr;
    MHD_Connection* connection = nullptr;
    uint64_t seen = ~uint64_t{0};
    bool first = true;
    std::string pending;
    size_t sent = 0;
    std::chrono::steady_clock::time_point lastEvent;
};

struct WebServer {
    // Every request ends here: answered on its first call, its body (none is
    // wanted) dropped.
    static MHD_Result answer(void* cls, MHD_Connection* connection, const char* path, const char* method,
                             const char* version, const char* /*upload*/, size_t* uploadSize, void** requestState) {
        static int answered = 0;
        if (*requestState == &answered) {
            *uploadSize = 0;
            return MHD_YES;
        }
        WebRequest request;
        request.method = method;
        request.path = path;
        request.version = version;
        const MHD_ConnectionInfo* head = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_REQUEST_HEADER_SIZE);
        if (*requestState != nullptr && head != nullptr) {   // else no size matches: refused
            request.targetSize = reinterpret_cast<uintptr_t>(*requestState) - 1;
            request.headSize = head->header_size;
        }
        *requestState = &answered;
        WebView& view = *static_cast<WebView*>(cls);
        MHD_get_connection_values_n(
            connection, MHD_HEADER_KIND,
            [](void* into, MHD_ValueKind, const char* key, size_t keySize, const char* value, size_t valueSize) {
                auto& list = *static_cast<std::vector<WebHeader>*>(into);
                list.push_back({{key, keySize}, {value != nullptr ? value : "", value != nullptr ? valueSize : 0}});
                return list.size() > MAX_WEB_HEADER_LINES ? MHD_NO : MHD_YES;
            },
            &request.headers);
        const WebAnswer decided = webAnswer(request, view.loopbackOnly_);
        switch (decided.route) {
        case WebRoute::Page:
        case WebRoute::Style:
        case WebRoute::Script:
        case WebRoute::Glyphs:
            return MHD_queue_response(connection, MHD_HTTP_OK, view.routes_[static_cast<int>(decided.route)]);
        case WebRoute::Stream: return answerStream(view, connection);
        case WebRoute::Refused: break;
        }
        return refuse(connection, decided.status, decided.text);
    }

    // The request target as it came, before it is decoded; its size, plus one, starts the request's state.
    static void* noteTarget(void*, const char* target, MHD_Connection*) {
        return reinterpret_cast<void*>(std::strlen(target) + 1);
    }

    static MHD_Result refuse(MHD_Connection* connection, unsigned status, const char* text) {
        MHD_Response* response = fixedResponse(text, PLAIN_TEXT);
        if (response == nullptr) return MHD_NO;
        if (status == MHD_HTTP_SERVICE_UNAVAILABLE) MHD_add_response_header(response, "Retry-After", "5");
        if (status == MHD_HTTP_METHOD_NOT_ALLOWED) MHD_add_response_header(response, "Allow", "GET, HEAD");
        const MHD_Result queued = MHD_queue_response(connection, status, response);
        MHD_destroy_response(response);
        return queued;
    }

    static MHD_Result answerStream(WebView& view, MHD_Connection* connection) {
        // Counted without the lock: a stream may end where the server holds locks of its own.
        if (view.viewers_.fetch_add(1) >= MAX_WEB_VIEWERS) {
            --view.viewers_;
            return refuse(connection, MHD_HTTP_SERVICE_UNAVAILABLE,
                          "The sign has as many viewers as it serves; try again later.\n");
        }
        auto* stream = new WebViewStream;
        stream->view = &view;
        stream->connection = connection;
        MHD_Response* response =
            MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, STREAM_BLOCK, &readStream, stream, &endStream);
        if (response == nullptr) {
            endStream(stream);
            return MHD_NO;
        }
        addHeaders(response, "text/event-stream");
        const MHD_Result queued = MHD_queue_response(connection, MHD_HTTP_OK, response);
        MHD_destroy_response(response);   // the connection holds it now, or it and the stream go
        return queued;
    }

    // The first call sends the retry delay and the sign as it is; later calls
    // the newest snapshot, skipping any the viewer was too slow for. With
    // nothing new the stream waits, suspended, until the next wake.
    static ssize_t readStream(void* cls, uint64_t /*position*/, char* buf, size_t max) {
        WebViewStream& stream = *static_cast<WebViewStream*>(cls);
        WebView& view = *stream.view;
        if (stream.sent == stream.pending.size()) {
            std::lock_guard<std::mutex> lock(view.mutex_);
            if (view.stopping_) return MHD_CONTENT_READER_END_OF_STREAM;
            stream.pending.clear();
            stream.sent = 0;
            if (stream.first) stream.pending = "retry: 1000\n\n";
            stream.first = false;
            const auto now = std::chrono::steady_clock::now();
            if (view.current_.sequence != stream.seen) {
                stream.seen = view.current_.sequence;
                stream.pending += view.currentEvent();
            } else if (now - stream.lastEvent >= IDLE_EVENT) {
                stream.pending += ": idle\n\n";
            }
            if (stream.pending.empty()) {
                view.waiting_.push_back(stream.connection);
                MHD_suspend_connection(stream.connection);
                return 0;
            }
            stream.lastEvent = now;
        }
        const size_t n = std::min(max, stream.pending.size() - stream.sent);
        stream.pending.copy(buf, n, stream.sent);
        stream.sent += n;
        return static_cast<ssize_t>(n);
    }

    static void endStream(void* cls) {
        auto* stream = static_cast<WebViewStream*>(cls);
        --stream->view->viewers_;
        delete stream;
    }
};

WebView::WebView(GlyphBits glyphs) : glyphs_(std::move(glyphs)) {}

WebView::~WebView() {
    stop();
    for (MHD_Response* response : routes_) {
        if (response != nullptr) MHD_destroy_response(response);
    }
}

bool WebView::start(const sockaddr_in& address, std::string& why) {
    const std::string_view glyphBits(reinterpret_cast<const char*>(glyphs_.rows.data()), glyphs_.rows.size());
    routes_[static_cast<int>(WebRoute::Page)] = fixedResponse(webPageHtml(), "text/html; charset=utf-8");
    routes_[static_cast<int>(WebRoute::Style)] = fixedResponse(webPageStyle(), "text/css; charset=utf-8");
    routes_[static_cast<int>(WebRoute::Script)] = fixedResponse(webPageScript(), "text/javascript; charset=utf-8");
    routes_[static_cast<int>(WebRoute::Glyphs)] = fixedResponse(glyphBits, "application/octet-stream");
    if (std::find(std::begin(routes_), std::end(routes_), nullptr) != std::end(routes_)) {
        why = "out of memory";
        return false;
    }
    loopbackOnly_ = isLoopback(address.sin_addr);

    sockaddr_in bindTo = address;
    errno = 0;
    daemon_ = MHD_start_daemon(MHD_USE_AUTO_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME, 0, nullptr, nullptr,
                               &WebServer::answer, this, MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&bindTo),
                               MHD_OPTION_CONNECTION_LIMIT, MAX_WEB_CONNECTIONS, MHD_OPTION_CONNECTION_TIMEOUT,
                               WEB_IDLE_TIMEOUT_SECONDS, MHD_OPTION_CONNECTION_MEMORY_LIMIT, MAX_WEB_REQUEST_HEAD,
                               MHD_OPTION_STRICT_FOR_CLIENT, 1, MHD_OPTION_URI_LOG_CALLBACK, &WebServer::noteTarget,
                               nullptr, MHD_OPTION_END);
    if (daemon_ == nullptr) {
        why = errno != 0 ? std::strerror(errno) : "cannot bind";
        return false;
    }
    const MHD_DaemonInfo* bound = MHD_get_daemon_info(daemon_, MHD_DAEMON_INFO_BIND_PORT);
    char host[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &address.sin_addr, host, sizeof host);
    addressText_ = hostPortText(host, bound != nullptr ? bound->port : ntohs(address.sin_port));
    waker_ = std::thread([this] { wakeStreams(); });
    return true;
}

void WebView::stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    if (waker_.joinable()) waker_.join();
    if (daemon_ == nullptr) return;
    // Every stream must be resumed before the server stops; each then ends.
    resumeWaiting();
    MHD_stop_daemon(daemon_);
    daemon_ = nullptr;
}

void WebView::resume(const std::vector<MHD_Connection*>& waiting) {
    for (MHD_Connection* connection : waiting) MHD_resume_connection(connection);
}

void WebView::resumeWaiting() {
    std::vector<MHD_Connection*> ready;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ready.swap(waiting_);
    }
    resume(ready);
}

void WebView::wakeStreams() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        // The sequence is noted as the waiting are taken: a stream that waits
        // after this has seen it, and any later change wakes this again.
        std::vector<MHD_Connection*> ready;
        ready.swap(waiting_);
        const uint64_t seen = current_.sequence;
        lock.unlock();
        resume(ready);
        lock.lock();
        changed_.wait_for(lock, IDLE_EVENT, [&] { return stopping_ || current_.sequence != seen; });
    }
}

const std::string& WebView::currentEvent() {
    if (eventSequence_ != current_.sequence) {
        event_ = streamEvent(current_);
        eventSequence_ = current_.sequence;
    }
    return event_;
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

}   // namespace marshdash
