#pragma once
// A host name looked up on a thread of its own, so a dead name server holds
// up no tick. Shared by the links that take host names.

#include <netinet/in.h>

#include <atomic>
#include <memory>
#include <string>

namespace marshdash {

// The link only ever reads the result once `done` is set; whoever lets go of
// it last frees it.
struct NameLookup {
    std::string host;
    std::atomic<bool> done{false};
    bool found = false;
    in_addr address{};
    std::string why;
};

// Starts looking up `host` on a detached thread; nullptr when no thread could be made.
std::shared_ptr<NameLookup> startNameLookup(const std::string& host);

}   // namespace marshdash
