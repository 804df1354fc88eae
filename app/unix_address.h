#pragma once
// A Unix socket's address from a file path, for the display check and the
// one-game-per-session socket.

#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
#include <cstring>
#include <string_view>

namespace marshdash {

// The longest path an address holds, in bytes: its last byte ends it.
constexpr size_t UNIX_PATH_LENGTH_MAX = sizeof(sockaddr_un::sun_path) - 1;

// False when the path is empty or does not fit an address.
inline bool unixAddress(std::string_view path, sockaddr_un& out) {
    out = sockaddr_un{};
    if (path.empty() || path.size() > UNIX_PATH_LENGTH_MAX) return false;
    out.sun_family = AF_UNIX;
    std::memcpy(out.sun_path, path.data(), path.size());
    return true;
}

}   // namespace marshdash
