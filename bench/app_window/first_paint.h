#pragma once
// Prints "first-paint NS" on stdout when the watched widget first paints,
// NS being CLOCK_REALTIME in nanoseconds, so a script can time it from exec.

#include <time.h>

#include <QEvent>
#include <QObject>
#include <cstdio>

class FirstPaintReport : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !reported_) {
            reported_ = true;
            timespec now{};
            clock_gettime(CLOCK_REALTIME, &now);
            std::printf("first-paint %lld\n",
                        static_cast<long long>(now.tv_sec) * 1000000000LL + static_cast<long long>(now.tv_nsec));
            std::fflush(stdout);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool reported_ = false;
};
