#pragma once
// HOST:PORT text and IPv4 look-up, shared by the link and the sign simulator.

#include <netinet/in.h>

#include <cstdint>
#include <string>

namespace marshdash {

// The port a setting names: only its low 16 bits count.
inline uint16_t portOf(int32_t setting) { return static_cast<uint16_t>(static_cast<uint32_t>(setting) & 0xFFFFu); }

// "HOST:PORT".
std::string hostPortText(const char* host, uint16_t port);

enum class HostPortFault { NONE, NOT_HOST_PORT, BAD_PORT };

// Splits "HOST:PORT" at its last colon; the port must be 0..65535.
HostPortFault splitHostPort(const std::string& text, std::string& host, uint16_t& port);

// Dotted IPv4 text only; never looks anything up.
bool parseIPv4(const char* host, in_addr& out);

// Dotted IPv4 text, or else the first IPv4 address the resolver gives for the
// name. May wait on the name server. On failure `why` (when given) says why.
bool resolveIPv4(const char* host, in_addr& out, std::string* why = nullptr);

// What resolveIPv4 asks about a name that is not IPv4 text, with the same
// answer; the system's resolver unless replaced (tests answer names without
// a name server). Null puts the system's back.
using NameResolver = bool (*)(const char* host, in_addr& out, std::string* why);
void setNameResolver(NameResolver resolver);

// "HOST:PORT" resolved to an IPv4 socket address, for a program to listen
// on. False when it cannot be; `why` then says what was wrong, except for
// text that is not HOST:PORT at all, which leaves it empty for the caller
// to name the form it wants.
bool socketAddressOf(const std::string& text, sockaddr_in& out, std::string& why);

}   // namespace marshdash
