#pragma once
// Name look-ups answered without a name server: while a LocalNames lives,
// "localhost" is 127.0.0.1 (as the hosts file has it), a name the test has
// added is its address, and every other name that is not IPv4 text is
// unknown, as a name that does not exist is; while a HangingNames lives,
// every look-up waits to be let go. Include it from a target that links the
// address library.

#include <arpa/inet.h>
#include <netdb.h>

#include <chrono>
#include <condition_variable>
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

// A name server that does not answer: while a HangingNames lives, every
// look-up of a name waits until release(); then `name` is `address` and every
// other name is unknown. Its destructor releases whatever still waits.
class HangingNames {
public:
    HangingNames(std::string name, in_addr address) {
        State& s = state();
        const std::lock_guard<std::mutex> lock(s.mutex);
        s.released = false;
        s.waiting = 0;
        s.name = std::move(name);
        s.address = address;
        setNameResolver(&answer);
    }
    ~HangingNames() {
        release();
        setNameResolver(nullptr);
    }
    HangingNames(const HangingNames&) = delete;
    HangingNames& operator=(const HangingNames&) = delete;

    void release() {
        State& s = state();
        const std::lock_guard<std::mutex> lock(s.mutex);
        s.released = true;
        s.changed.notify_all();
    }
    bool released() const {
        State& s = state();
        const std::lock_guard<std::mutex> lock(s.mutex);
        return s.released;
    }
    // Look-ups waiting now.
    int waiting() const {
        State& s = state();
        const std::lock_guard<std::mutex> lock(s.mutex);
        return s.waiting;
    }
    // Releases after `patience` unless released before: a safety catch for a
    // caller that would otherwise wait for ever on a look-up of its own thread.
    void releaseAfter(std::chrono::milliseconds patience) {
        State& s = state();
        std::unique_lock<std::mutex> lock(s.mutex);
        if (!s.changed.wait_for(lock, patience, [&s] { return s.released; })) {
            s.released = true;
            s.changed.notify_all();
        }
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool released = true;
        int waiting = 0;
        std::string name;
        in_addr address{};
    };
    // Shared with the look-up threads, which may outlive the object.
    static State& state() {
        static State s;
        return s;
    }
    static bool answer(const char* host, in_addr& out, std::string* why) {
        State& s = state();
        std::unique_lock<std::mutex> lock(s.mutex);
        ++s.waiting;
        s.changed.notify_all();
        s.changed.wait(lock, [&s] { return s.released; });
        --s.waiting;
        if (host == s.name) {
            out = s.address;
            return true;
        }
        if (why != nullptr) *why = gai_strerror(EAI_NONAME);
        return false;
    }
};

}   // namespace marshdash::test
