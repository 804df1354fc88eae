// Marshdash: the game in one window, mirrored to the LED sign.

#include <QApplication>
#include <cstdlib>
#include <string>

#include "app/host.h"
#include "app/main_frame.h"

namespace {

// Qt aborts when it finds no display; without one no window can be made.
bool displayAvailable() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (platform != nullptr && *platform != '\0') || (x11 != nullptr && *x11 != '\0') ||
           (wayland != nullptr && *wayland != '\0');
}

}  // namespace

int main(int argc, char** argv) {
    if (!displayAvailable()) return 0;
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);

    const std::string programPath = marshdash::programFilePath();
    marshdash::MainFrame frame(programPath.c_str());
    QObject::connect(&frame, &marshdash::MainFrame::closed, &app,
                     [] { QCoreApplication::exit(1); });
    frame.show();
    return app.exec();
}
