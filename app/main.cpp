// Marshdash: the game in one window, mirrored to the LED sign.

#include <QApplication>
#include <cstdio>
#include <string>

#include "app/display.h"
#include "app/host.h"
#include "app/main_frame.h"

int main(int argc, char** argv) {
    marshdash::DisplayHold display;
    if (!marshdash::displayReachable(&display)) {
        std::fputs("marshdash: no display to open the window on\n", stderr);
        return 0;   // no window could be made
    }
    QApplication app(argc, argv);
    display.release();   // the toolkit has its own connection now
    app.setQuitOnLastWindowClosed(false);

    const std::string programPath = marshdash::programFilePath();
    marshdash::MainFrame frame(programPath.c_str());
    QObject::connect(&frame, &marshdash::MainFrame::closed, &app,
                     [] { QCoreApplication::exit(1); });
    frame.show();
    return app.exec();
}
