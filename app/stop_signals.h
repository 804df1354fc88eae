#pragma once
// SIGTERM, SIGINT and SIGHUP (the desktop logging out, a kill, Ctrl+C) close
// the window as a close request would, so the high score is saved. The
// signals are blocked in every thread and read from a signalfd inside the
// event loop: no work is done in a signal handler.

#include <QObject>

class QSocketNotifier;
class QWidget;

namespace marshdash {

class StopSignals : public QObject {
    Q_OBJECT
public:
    // Blocks the three signals; call before any thread starts, so every
    // thread inherits the mask. Without a signalfd they are left as they were.
    StopSignals();
    // Unblocks them again.
    ~StopSignals() override;
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Closes `window` whenever one of the signals arrives; needs the
    // application object.
    void closeOnSignal(QWidget* window);

private:
    int fd_ = -1;
    bool blocked_ = false;
    QSocketNotifier* notifier_ = nullptr;
};

}   // namespace marshdash
