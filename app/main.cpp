// Marshdash: the game in one window, mirrored to the LED sign.

#include <QApplication>
#include <QMessageBox>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/display.h"
#include "app/forced_close.h"
#include "app/window_host.h"
#include "app/locations.h"
#include "app/main_frame.h"
#include "app/game_options.h"
#include "app/settings.h"
#include "app/sign_settings.h"
#include "app/single_instance.h"
#include "app/stop_signals.h"

namespace {

constexpr int EXIT_CLOSED = 0;
constexpr int EXIT_NO_WINDOW = 1;
// A game of this user's runs already and did not answer: none is started.
constexpr int EXIT_NOT_ANSWERED = 3;

// --print-sign: one line per sign the game would drive, as the settings say.
int printSign(const marshdash::FileLocations& files) {
    marshdash::reportUnreadableSettings(files.settingsPath, stderr);
    auto game = std::make_unique<marshdash::GameState>();
    const marshdash::AppSettings settings = loadSettings(*game, files);
    const std::vector<marshdash::SignConfig> signs =
        marshdash::loadSignSettings(settings, files.settingsPath, stderr).active();
    if (signs.empty()) std::puts("no sign set: the window only");
    for (const marshdash::SignConfig& sign : signs) std::printf("%s\n", marshdash::describeSign(sign).c_str());
    return std::fflush(stdout) == 0 ? EXIT_CLOSED : EXIT_NO_WINDOW;
}

}   // namespace

int main(int argc, char** argv) {
    marshdash::CommandLine commandLine;
    const marshdash::cli::Parsed parsed = marshdash::parseCommandLine(argc, argv, commandLine, stdout, stderr);
    if (parsed != marshdash::cli::Parsed::RUN) return marshdash::cli::exitStatus(parsed);

    const std::string programPath = marshdash::programFilePath();
    const marshdash::FileLocations files =
        marshdash::locateFiles(programPath.c_str(), marshdash::installedDataFromProgram());
    if (commandLine.printSign) return printSign(files);

    // Before any thread exists, so that all of them leave the signals to us.
    marshdash::StopSignals stopSignals;

    marshdash::DisplayCheck display;
    if (!display.reachable()) {
        std::fputs("marshdash: no display to open the window on\n", stderr);
        return EXIT_NO_WINDOW;
    }
    QApplication app(argc, argv);
    display.release();   // the toolkit holds its own connection now
    app.setQuitOnLastWindowClosed(false);

    marshdash::SingleInstance instance;
    if (!commandLine.newInstance) {
        const marshdash::RunningGame running = instance.askRunningGame();
        std::fputs(running.message().c_str(), stderr);
        if (running.answer == marshdash::RunningGame::Answer::RAISED) return EXIT_CLOSED;
        if (running.answer == marshdash::RunningGame::Answer::SILENT) return EXIT_NOT_ANSWERED;
        instance.listen();
        for (const std::string& problem : instance.problems()) std::fputs(problem.c_str(), stderr);
    }
    if (!marshdash::firstSceneFound(files)) {
        std::fprintf(stderr, "marshdash: no scene1.txt beside the program or in %s%s: every game ends at once\n",
                     files.programDir.c_str(), marshdash::installedDataFromProgram());
    }
    marshdash::prepareSettingsFile(files);
    const std::string unread = marshdash::reportUnreadableSettings(files.settingsPath, stderr);
    marshdash::MainFrame frame(files, commandLine.mute);
    QObject::connect(&frame, &marshdash::MainFrame::closed, &app, [] { QCoreApplication::exit(EXIT_CLOSED); });
    stopSignals.closeOnSignal(&frame);
    QObject::connect(&instance, &marshdash::SingleInstance::raiseRequested, &frame, [&frame] {
        std::fputs("marshdash: another start asked for the window\n", stderr);
        frame.setWindowState((frame.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        frame.show();
        frame.raise();
        frame.activateWindow();
    });
    frame.show();
    const marshdash::ForcedCloseWatch forced(&frame);
    if (!unread.empty()) {
        QMessageBox::warning(&frame, QStringLiteral("Marshdash"),
                             QStringLiteral("%1 is not read and will not be written: %2. The defaults apply.")
                                 .arg(QString::fromStdString(files.settingsPath), QString::fromStdString(unread)));
    }
    return app.exec();
}
