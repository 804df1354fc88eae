#include "terminal/name_lookup.h"

#include <pthread.h>

#include "terminal/address.h"

namespace marshdash {

namespace {

void* runLookup(void* arg) {
    auto* held = static_cast<std::shared_ptr<NameLookup>*>(arg);
    NameLookup& job = **held;
    job.found = resolveIPv4(job.host.c_str(), job.address, &job.why);
    job.done.store(true, std::memory_order_release);
    delete held;
    return nullptr;
}

}   // namespace

std::shared_ptr<NameLookup> startNameLookup(const std::string& host) {
    auto job = std::make_shared<NameLookup>();
    job->host = host;
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return nullptr;
    pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    auto* held = new std::shared_ptr<NameLookup>(job);
    pthread_t thread;
    const bool ok = pthread_create(&thread, &attr, runLookup, held) == 0;
    pthread_attr_destroy(&attr);
    if (!ok) {
        delete held;
        return nullptr;
    }
    return job;
}

Attempt AddressFinder::start(const std::string& host, in_addr& out) {
    job_.reset();
    if (parseIPv4(host.c_str(), out)) return Attempt::reached();
    if (host.empty()) return Attempt::failed("not found (no address)");
    job_ = startNameLookup(host);
    return job_ ? Attempt::underWay() : Attempt::failed("not found (cannot start the look-up)");
}

Attempt AddressFinder::carryOn(in_addr& out) {
    if (!job_) return Attempt::failed("not found (no look-up)");
    if (!job_->done.load(std::memory_order_acquire)) return Attempt::underWay();
    const std::shared_ptr<NameLookup> job = std::move(job_);
    if (!job->found) return Attempt::failed("not found (" + job->why + ")");
    out = job->address;
    return Attempt::reached();
}

}   // namespace marshdash
