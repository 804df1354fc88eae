// Runs the program's window for a while in the attract screen, then for a
// while playing, then in the attract screen with a virtual pad plugged in,
// and prints the process's CPU use in each phase and the cost of one round
// of gamepad polling.

#include <SDL.h>
#include <sys/resource.h>
#include <time.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/gamepad.h"
#include "app/host.h"
#include "app/main_frame.h"
#include "app/playfield.h"

namespace {

double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long maxRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Runs the event loop for `seconds`; `each` is called every 500 ms.
template <typename F>
void runFor(int seconds, F each) {
    QTimer poke;
    QObject::connect(&poke, &QTimer::timeout, each);
    poke.start(500);
    QTimer::singleShot(seconds * 1000, [] { QCoreApplication::exit(0); });
    QApplication::exec();
}

void report(const char* phase, int seconds, double cpu, uint32_t paints) {
    std::printf("%-9s %3d s  cpu %.2f s  = %5.2f %% of one core  paints %u\n", phase, seconds, cpu,
                100.0 * cpu / seconds, paints);
}

// One polling round timed alone, and what it costs at the rate it runs.
void timePadPoll(marshdash::Gamepads& pads) {
    constexpr int ROUNDS = 20000;
    const double cpu = cpuSeconds();
    for (int i = 0; i < ROUNDS; ++i) pads.poll();
    const double perPoll = (cpuSeconds() - cpu) / ROUNDS;
    std::printf("pad poll  %.2f us a round, %d rounds/s = %.4f %% of one core\n", perPoll * 1e6,
                1000 / pads.pollInterval(), 100.0 * perPoll * 1000 / pads.pollInterval());
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    QApplication app(argc, argv);
    const std::string programPath = marshdash::programFilePath();
    marshdash::MainFrame frame(programPath.c_str());
    frame.show();
    // Without a window manager nobody else activates it, and an inactive
    // window holds a game in progress.
    frame.activateWindow();
    QCoreApplication::processEvents();
    marshdash::Playfield* field = frame.playfield();
    marshdash::GameState& game = frame.gameState();

    marshdash::Gamepads* pads = frame.gamepads();
    std::printf("pads: %s, %d open, polled every %d ms\n", pads->available() ? "available" : "unavailable",
                pads->padCount(), pads->pollInterval());

    uint32_t paints = field->paintCount();
    double cpu = cpuSeconds();
    runFor(seconds, [] {});
    report("attract", seconds, cpuSeconds() - cpu, field->paintCount() - paints);

    timePadPoll(*pads);

    // Keeps a game going: a key whenever a screen waits for one, a hop now
    // and then while playing.
    int pokes = 0;
    paints = field->paintCount();
    cpu = cpuSeconds();
    runFor(seconds, [&] {
        int key = Qt::Key_Space;
        if (game.gameMode == marshdash::PLAYING) {
            if (++pokes % 4 != 0) return;
            key = Qt::Key_Up;
        }
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(field, &press);
    });
    report("playing", seconds, cpuSeconds() - cpu, field->paintCount() - paints);
    std::printf("playing ended in mode %d at stage %d, score %d\n", static_cast<int>(game.gameMode), game.stage,
                game.score);

    // Back to the attract screen, a pad plugged in.
    while (game.gameMode != marshdash::ATTRACT) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    const int pad = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                              SDL_CONTROLLER_BUTTON_MAX, 0);
    paints = field->paintCount();
    cpu = cpuSeconds();
    runFor(seconds, [] {});
    report("with pad", seconds, cpuSeconds() - cpu, field->paintCount() - paints);
    std::printf("pads: %d open, polled every %d ms\n", pads->padCount(), pads->pollInterval());
    timePadPoll(*pads);
    if (pad >= 0) SDL_JoystickDetachVirtual(pad);
    std::printf("max RSS %ld kB%s\n", maxRssKb(), frame.isPaused() ? ", paused" : "");
    return 0;
}
