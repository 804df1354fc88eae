#include "terminal/address.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <netdb.h>
#include <sys/socket.h>

namespace marshdash {

std::string hostPortText(const char* host, uint16_t port) {
    return std::string(host != nullptr ? host : "") + ":" + std::to_string(port);
}

HostPortFault splitHostPort(const std::string& text, std::string& host, uint16_t& port) {
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) return HostPortFault::NOT_HOST_PORT;
    const std::string portText = text.substr(colon + 1);
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(portText.c_str(), &end, 10);
    if (*end != '\0' || errno != 0 || value < 0 || value > 65535) return HostPortFault::BAD_PORT;
    host = text.substr(0, colon);
    port = static_cast<uint16_t>(value);
    return HostPortFault::NONE;
}

bool parseIPv4(const char* host, in_addr& out) { return host != nullptr && inet_pton(AF_INET, host, &out) == 1; }

namespace {

std::atomic<NameResolver> nameResolver{nullptr};

bool systemResolve(const char* host, in_addr& out, std::string* why) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int rc = getaddrinfo(host, nullptr, &hints, &found);
    bool ok = false;
    for (addrinfo* a = rc == 0 ? found : nullptr; a != nullptr && !ok; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addr != nullptr) {
            out = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
            ok = true;
        }
    }
    if (found != nullptr) freeaddrinfo(found);
    if (!ok && why != nullptr) *why = rc != 0 ? gai_strerror(rc) : "no address";
    return ok;
}

}   // namespace

void setNameResolver(NameResolver resolver) { nameResolver = resolver; }

bool resolveIPv4(const char* host, in_addr& out, std::string* why) {
    if (parseIPv4(host, out)) return true;
    if (host == nullptr || *host == '\0') {
        if (why != nullptr) *why = "no address";
        return false;
    }
    const NameResolver resolver = nameResolver;
    return (resolver != nullptr ? resolver : systemResolve)(host, out, why);
}

bool socketAddressOf(const std::string& text, sockaddr_in& out, std::string& why) {
    std::string host;
    uint16_t port = 0;
    why.clear();
    switch (splitHostPort(text, host, port)) {
    case HostPortFault::NOT_HOST_PORT: return false;
    case HostPortFault::BAD_PORT:
        why = "port must be 0..65535, not '" + text.substr(text.rfind(':') + 1) + "'";
        return false;
    case HostPortFault::NONE: break;
    }
    out = sockaddr_in{};
    out.sin_family = AF_INET;
    out.sin_port = htons(port);
    std::string lookup;
    if (!resolveIPv4(host.c_str(), out.sin_addr, &lookup)) {
        why = "cannot resolve '" + host + "': " + lookup;
        return false;
    }
    return true;
}

}   // namespace marshdash
