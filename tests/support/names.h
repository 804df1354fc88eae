#pragma once
// Name look-ups answered without a name server: while a LocalNames lives,
// "localhost" is 127.0.0.1 (as the hosts file has it), a name the test has
// added is its address, and every other name that is not IPv4 text is
// unknown, as a name that does not exist is. Include it from a target that
// links the address library.

#include <arpa/inet.h>
#include <netdb.h>

#include <map>
#include <mutex>
#include <string>

#include "terminal/address.h"

namespace marshdash::test {

class LocalNames {
public:
    LocalNames() {
        table().clear();
        setNameResolver(&answer);
    }
    ~LocalNames() {
        setNameResolver(nullptr);
        table().clear();
    }
    LocalNames(const LocalNames&) = delete;
    LocalNames& operator=(const LocalNames&) = delete;

    // From now on `name` is found at `address` (dotted IPv4), as a name
    // server that starts answering would.
    void add(const std::string& name, const char* address) {
        in_addr found{};
        if (inet_pton(AF_INET, address, &found) == 1) table().set(name, found);
    }

private:
    // Shared with the look-ups' own threads, which may outlive the test.
    struct Table {
        std::mutex mutex;
        std::map<std::string, in_addr> names;

        void clear() {
            const std::lock_guard<std::mutex> hold(mutex);
            names.clear();
        }
        void set(const std::string& name, in_addr address) {
            const std::lock_guard<std::mutex> hold(mutex);
            names[name] = address;
        }
        bool find(const std::string& name, in_addr& out) {
            const std::lock_guard<std::mutex> hold(mutex);
            const auto it = names.find(name);
            if (it == names.end()) return false;
            out = it->second;
            return true;
        }
    };
    static Table& table() {
        static Table* const names = new Table;   // never destroyed: a look-up may still ask at exit
        return *names;
    }

    static bool answer(const char* host, in_addr& out, std::string* why) {
        if (std::string(host) == "localhost") return inet_pton(AF_INET, "127.0.0.1", &out) == 1;
        if (table().find(host, out)) return true;
        if (why != nullptr) *why = gai_strerror(EAI_NONAME);
        return false;
    }
};

}   // namespace marshdash::test
