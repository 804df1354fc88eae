// The game program as main.cpp runs it, plus a line on stdout at the
// playfield's first paint. idle-cpu runs it under Xvfb and measures it from
// outside; it reads its settings, scenes and cues next to itself.

#include <QApplication>
#include <cstdio>
#include <string>

#include "app/display.h"
#include "app/window_host.h"
#include "app/main_frame.h"
#include "app/playfield.h"
#include "first_paint.h"

int main(int argc, char** argv) {
    marshdash::DisplayCheck display;
    if (!display.reachable()) {
        std::fputs("window_idle_probe: no display\n", stderr);
        return 0;
    }
    QApplication app(argc, argv);
    display.release();
    app.setQuitOnLastWindowClosed(false);

    const std::string programPath = marshdash::programFilePath();
    marshdash::MainFrame frame(marshdash::programFolderLocations(programPath.c_str()));
    FirstPaintReport report;
    frame.playfield()->installEventFilter(&report);
    QObject::connect(&frame, &marshdash::MainFrame::closed, &app, [] { QCoreApplication::exit(1); });
    frame.show();
    // Without a window manager nobody else activates it, and an inactive
    // window holds a game in progress.
    frame.activateWindow();
    return app.exec();
}
