#include "app/stop_signals.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QWidget>

namespace marshdash {

namespace {

sigset_t stopSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

}   // namespace

StopSignals::StopSignals() {
    const sigset_t set = stopSet();
    fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    blocked_ = fd_ >= 0 && pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0;
}

StopSignals::~StopSignals() {
    delete notifier_;
    if (blocked_) {
        const sigset_t set = stopSet();
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    }
    if (fd_ >= 0) close(fd_);
}

void StopSignals::closeOnSignal(QWidget* window) {
    if (fd_ < 0 || notifier_ != nullptr) return;
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read);
    connect(notifier_, &QSocketNotifier::activated, window, [this, window] {
        signalfd_siginfo info;
        bool any = false;
        while (read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) any = true;
        if (any) window->close();
    });
}

}   // namespace marshdash
