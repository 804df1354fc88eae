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

}  // namespace

StopSignals::StopSignals() {
    const sigset_t set = stopSet();
    fd = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    blocked = fd >= 0 && pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0;
}

StopSignals::~StopSignals() {
    delete notifier;
    if (blocked) {
        const sigset_t set = stopSet();
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    }
    if (fd >= 0) close(fd);
}

void StopSignals::closeOnSignal(QWidget* window) {
    if (fd < 0 || notifier != nullptr) return;
    notifier = new QSocketNotifier(fd, QSocketNotifier::Read);
    connect(notifier, &QSocketNotifier::activated, window, [this, window] {
        signalfd_siginfo info;
        bool any = false;
        while (read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) any = true;
        if (any) window->close();
    });
}

}  // namespace marshdash
