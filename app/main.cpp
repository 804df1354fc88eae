// Marshdash: the game in one window, mirrored to the LED sign.

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/display.h"
#include "app/host.h"
#include "app/main_frame.h"

int main(int argc, char** argv) {
    if (!marshdash::displayReachable()) {
        std::fputs("marshdash: no display to open the window on\n", stderr);
        return 0;   // no window could be made
    }
    QApplication app(argc, argv);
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
