#pragma once
// A host name looked up on a thread of its own, so a dead name server holds
// up no tick. Shared by the links that take host names.

#include <netinet/in.h>

#include <atomic>
#include <memory>
#include <string>

#include "terminal/sign_link.h"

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

// A sign's IPv4 address, as a step of a link's attempt: at once from dotted
// text, else from a look-up in the background.
class AddressFinder {
public:
    // REACHED with `out` set, UNDER_WAY while the name is looked up, or FAILED.
    Attempt start(const std::string& host, in_addr& out);
    // A look-up under way, asked again.
    Attempt carryOn(in_addr& out);
    bool busy() const { return job_ != nullptr; }
    void cancel() { job_.reset(); }   // a look-up still running finishes on its own

private:
    std::shared_ptr<NameLookup> job_;
};

}   // namespace marshdash
