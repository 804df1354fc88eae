#pragma once
// Name look-ups answered without a name server: while a LocalNames lives,
// every name that is not IPv4 text is unknown, as a name that does not exist
// is. Include it from a target that links the address library.

#include <netdb.h>

#include <string>

#include "terminal/address.h"

namespace marshdash::test {

class LocalNames {
public:
    LocalNames() { setNameResolver(&unknown); }
    ~LocalNames() { setNameResolver(nullptr); }
    LocalNames(const LocalNames&) = delete;
    LocalNames& operator=(const LocalNames&) = delete;

private:
    static bool unknown(const char*, in_addr&, std::string* why) {
        if (why != nullptr) *why = gai_strerror(EAI_NONAME);
        return false;
    }
};

}   // namespace marshdash::test
