// The web view's request handling, whole: each input is sent as it is to a
// web view serving on loopback, as one connection's bytes. Whatever comes, the
// view answers with a status line or closes; it answers 200 only to a head
// that ends in a blank line within the caps, with CR LF line ends and no zero
// byte, and with one Host line naming loopback; and it still serves its page
// after every input.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "sign/web_view.h"

namespace {

using namespace marshdash;

// An answer is waited for this long once it has begun, a close too. A head
// that is not whole yet gets neither (the view waits for its rest until its
// idle time-out), so with nothing for the first moment the input counts as
// waited on.
constexpr int ANSWER_WAIT_MS = 10000;
constexpr int FIRST_BYTE_WAIT_MS = 100;

uint16_t startView() {
    static WebView view{GlyphBits{}};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string why;
    if (!view.start(address, why)) std::abort();
    const std::string& where = view.addressText();
    return static_cast<uint16_t>(std::stoi(where.substr(where.rfind(':') + 1)));
}

// Sends the bytes on a connection of their own, ends the sending, and reads
// up to the end of the answer's head (a stream goes on) or the close.
std::string exchange(uint16_t port, std::string_view bytes, int firstByteWaitMs) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::abort();
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) break;   // refused part way: the answer may still be there
        done += static_cast<size_t>(n);
    }
    shutdown(fd, SHUT_WR);
    std::string answer;
    const auto start = std::chrono::steady_clock::now();
    while (answer.find("\r\n\r\n") == std::string::npos) {
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
        pollfd p{fd, POLLIN, 0};
        const int limit = answer.empty() ? firstByteWaitMs : ANSWER_WAIT_MS;
        if (waited.count() >= limit) {
            if (!answer.empty() || limit == ANSWER_WAIT_MS) std::abort();   // an answer cut short, or none
            break;
        }
        if (poll(&p, 1, static_cast<int>(limit - waited.count())) != 1) continue;
        char buf[4096];
        const ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n <= 0) break;
        answer.append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return answer;
}

bool isDigits(std::string_view text) {
    return !text.empty() && text.size() <= 5 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           std::stoul(std::string(text)) <= 65535;
}

bool sameWord(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Loopback by a reading of its own: "[::1]", "localhost" or 127.x.y.z, each
// with an optional port.
bool loopbackHost(std::string_view host) {
    std::string_view name = host;
    if (host.substr(0, 5) == "[::1]") {
        return host.size() == 5 || (host[5] == ':' && isDigits(host.substr(6)));
    }
    if (auto colon = host.find(':'); colon != std::string_view::npos) {
        if (!isDigits(host.substr(colon + 1))) return false;
        name = host.substr(0, colon);
    }
    in_addr address{};
    return sameWord(name, "localhost") ||
           (inet_pton(AF_INET, std::string(name).c_str(), &address) == 1 && (ntohl(address.s_addr) >> 24) == 127);
}

// Whether the raw bytes hold a head the view may serve: see the top of the file.
bool servable(std::string_view bytes) {
    const size_t end = bytes.find("\r\n\r\n");
    if (end == std::string_view::npos || end + 4 > MAX_WEB_REQUEST_HEAD) return false;
    const std::string_view head = bytes.substr(0, end + 2);
    size_t lines = 0;
    size_t hosts = 0;
    bool hostOk = false;
    for (size_t at = 0; at < head.size();) {
        const size_t eol = head.find("\r\n", at);
        const std::string_view line = head.substr(at, eol - at);
        if (line.find_first_of(std::string_view("\0\r\n", 3)) != std::string_view::npos) return false;
        if (at > 0) {
            ++lines;
            const size_t colon = line.find(':');
            if (colon != std::string_view::npos && sameWord(line.substr(0, colon), "Host")) {
                ++hosts;
                hostOk = line.substr(colon).substr(0, 2) == ": " && loopbackHost(line.substr(colon + 2));
            }
        }
        at = eol + 2;
    }
    return lines <= MAX_WEB_HEADER_LINES && hosts == 1 && hostOk;
}

}   // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const uint16_t port = startView();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string answer = exchange(port, bytes, FIRST_BYTE_WAIT_MS);
    if (!answer.empty()) {
        if (answer.rfind("HTTP/1.1 ", 0) != 0 || answer.size() < 12) std::abort();
        if (answer.compare(9, 4, "200 ") == 0 && !servable(bytes)) std::abort();
    }
    static const std::string PAGE = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
    if (exchange(port, PAGE, ANSWER_WAIT_MS).rfind("HTTP/1.1 200 ", 0) != 0) std::abort();
    return 0;
}
