// Marshdash: the game in one window, mirrored to the LED sign.

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/display.h"
#include "app/host.h"
#include "app/main_frame.h"
#include "app/settings.h"
#include "terminal/address.h"

namespace {

// --print-sign: where the link would connect, HOST:PORT as read from the settings.
int printSign() {
    auto game = std::make_unique<marshdash::GameState>();
    const marshdash::AppSettings settings = loadSettings(*game, marshdash::programFilePath().c_str());
    std::printf("%s\n", marshdash::hostPortText(settings.ipAddress, marshdash::portOf(settings.ipPort)).c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--print-sign") == 0) return printSign();
    marshdash::DisplayHold display;
    if (!marshdash::displayReachable(&display)) {
        std::fputs("marshdash: no display to open the window on\n", stderr);
        return 0;   // no window could be made
    }
    QApplication app(argc, argv);
    display.release();   // the toolkit has its own connection now
    app.setQuitOnLastWindowClosed(false);

    // --mute: no sound this run, without changing the remembered choice.
    bool mute = false;
    for (int i = 1; i < argc; ++i) mute = mute || std::strcmp(argv[i], "--mute") == 0;

    const std::string programPath = marshdash::programFilePath();
    marshdash::MainFrame frame(programPath.c_str(), mute);
    QObject::connect(&frame, &marshdash::MainFrame::closed, &app,
                     [] { QCoreApplication::exit(1); });
    frame.show();
    return app.exec();
}
